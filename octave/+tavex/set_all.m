function stored = set_all(objects, name, values)
  % tavex.set_all(OBJECTS, NAME, VALUES) sets the property NAME of every object of OBJECTS (a
  % tavex.List, a cell array of tavex objects, or one object) from VALUES laid out as
  % tavex.get_all gives them (an n x 1 column of reals, n x 3 rows of 3-vectors, a 3 x 3 x n
  % array, an n-element cell array), or from one value for all of them:
  %   tavex.set_all(s.bodies, "mass", masses);         % masses has one real per body
  %   tavex.set_all(s.bodies, "massUnits", "kg");      % the same text for all
  % Every value is checked before any is set.
  %
  % STORED = tavex.set_all(...) gives the values as stored, as tavex.get_all reads them. Setting an
  % object or a list stores copies, so STORED is the copy in the model:
  %   g = tavex.set_all(s, "ground", tavex.Ground());  % g is the stored ground
  if nargin ~= 3
    error("Octave:invalid-fun-call", "call tavex.set_all(OBJECTS, NAME, VALUES)");
  end
  __tavex__("bulk_set", objects, name, values);
  if nargout > 0
    if isa(objects, "tavex.List") || iscell(objects)
      stored = __tavex__("bulk_get", objects, name);
    else
      stored = __tavex__("get", objects, name);
    end
  end
end
