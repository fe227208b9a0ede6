function L = remove(L, i, how)
  % L = tavex.remove(L, I) is L(I) = []: a list without the elements I (positions or names).
  % Set where it was read (s.bodies = tavex.remove(s.bodies, 2)), it takes them out of the
  % model there, and every connection to the elements that stay is kept. A joint side
  % connected to an element removed, or to what it holds, is an error naming the sides;
  % L = tavex.remove(L, I, "force") removes it all the same and leaves them unconnected.
  if nargin < 2 || nargin > 3 || (nargin == 3 && !strcmp(how, "force"))
    error("Octave:invalid-fun-call", "call tavex.remove(LIST, I) or tavex.remove(LIST, I, \"force\")");
  end
  if !isa(L, "tavex.List")
    error("tavex:error", "tavex.remove takes a tavex.List, not a %s", class(L));
  end
  L = __tavex__("remove", L, i, nargin == 3);
end
