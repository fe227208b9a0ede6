function values = get_all(objects, name)
  % VALUES = tavex.get_all(OBJECTS, NAME): the property NAME of every object of OBJECTS (a
  % tavex.List, a cell array of tavex objects, or one object) as one Octave array, in order:
  %   reals                 n x 1 column            tavex.get_all(s.bodies, "mass")
  %   3-vectors             n x 3, a row each       tavex.get_all(b.frames, "position")
  %   3 x 3 matrices        3 x 3 x n               tavex.get_all(s.bodies, "inertia")
  %   texts, objects, lists n x 1 cell array        tavex.get_all(s.bodies, "name")
  % An empty list gives zeros(0, 1). One call reads them all, much faster than a loop.
  % See also tavex.set_all.
  if nargin ~= 2
    error("Octave:invalid-fun-call", "call tavex.get_all(OBJECTS, NAME)");
  end
  values = __tavex__("bulk_get", objects, name);
end
