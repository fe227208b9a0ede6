classdef Object < handle
  % tavex.Object: base of the classes of the tavex package; each object is one object of
  % the module, reached through one host reference.
  %
  % obj.NAME reads the host property NAME, obj.NAME = VALUE sets it, obj.add_LIST() appends
  % a new element to a list and returns it. Numbers and matrices are double matrices (real
  % only: complex values are refused), texts char row vectors, objects tavex objects, lists
  % tavex.List objects (see help tavex.List), and no object is [].
  %
  % Assignment copies. Setting an object or a list property stores copies of the objects
  % given, as the host does:
  %   nb = tavex.Body();  s.bodies{end+1} = nb;  nb.mass = 77;   % the model keeps mass 0
  %   nb = s.add_bodies();  nb.mass = 77;                         % what was meant
  % The copy stored is what tavex.set_all gives back: stored = tavex.set_all(s, "ground", g).
  % That holds for every assignment written out, also of the value the property holds:
  % g.frame = g.frame stores a copy of the frame, and what was connected to the old one
  % no longer is. Objects read on the way (s.bodies{2}.frames{1}.name = "x",
  % m.subsystem.tag = 1) are changed in place, and nothing is set back into their owners.
  %
  % Each tavex object holds one reference to its host handle and gives it back when Octave
  % lets the object go (its last variable cleared or reassigned; delete(obj) does nothing,
  % as for other Octave handle objects). Two objects read from the
  % same model object compare equal with ==. struct(obj) gives a plain struct of the
  % values. Octave's own save and load cannot keep these objects (Octave 7 saves classdef
  % objects without their contents): use tavex.save_model(obj, file) and tavex.load_model(file).

  % Transient: a saved object would hold an id of another Octave process.
  properties (Hidden, Transient, SetAccess = private)
    tavex_ref_ = uint64(0);  % id of the host reference, kept by __tavex__
  end

  methods
    function obj = Object(varargin)
      % With no arguments: a new host object of the class this class is named after. The
      % object is made by __tavex__; run for a subclass's construction, this does nothing.
      if strcmp(class(obj), "tavex.Object")
        obj = __tavex__("new", "tavex.Object", varargin{:});
      end
    end

    function r = eq(a, b)
      r = __tavex__("same", a, b);
    end

    function r = ne(a, b)
      r = ~__tavex__("same", a, b);
    end

    function r = isequal(a, varargin)
      % True when all are objects of the same model object, as == tells.
      r = true;
      for i = 1:numel(varargin)
        r = r && __tavex__("same", a, varargin{i});
      end
    end

    function names = properties(obj)
      % The host properties of the object, its superclasses' first.
      p = __tavex__("properties", obj);
      if nargout > 0
        names = p;
      else
        printf("properties for class %s:\n\n", class(obj));
        if ~isempty(p)
          printf("  %s\n", p{:});
          printf("\n");
        end
      end
    end

    function s = struct(obj)
      % A plain struct of the object's property values: objects it owns as nested structs,
      % lists as cell arrays of them, objects it only refers to (a joint side's connection)
      % as a text such as <Frame "CS1">.
      s = __tavex__("struct", obj);
    end

    function disp(obj)
      if ~isscalar(obj)
        printf("  %s array of %s objects\n", mat2str(size(obj)), class(obj));
        return;
      end
      try
        printf("%s", __tavex__("summary", obj));
      catch err
        printf("  %s object (%s)\n", class(obj), err.message);
      end
    end

    function n = numel(obj, varargin)
      % A tavex object is one object, whatever index follows it. Octave would otherwise
      % count what an index names by the index's size, and take s.bodies{"crank"} = b for
      % five assignments, one per letter of the name.
      n = 1;
    end

    function obj = subsasgn(obj, s, value)
      % OBJ.NAME = VALUE sets the property. In a nested assignment (OBJ.NAME.MORE = VALUE)
      % Octave would set OBJ.NAME back to the part it read and changed; a part that is a
      % tavex object or list was changed in place, and setting it back would store a copy
      % of it, so only a part of another kind (a matrix: f.position(2) = 5) or a list
      % made anew (s.bodies{end+1} = b) is set back.
      if isscalar(s) || ~strcmp(s(1).type, ".")
        obj = builtin("subsasgn", obj, s, value);
        return;
      end
      part = builtin("subsref", obj, s(1));
      changed = subsasgn(part, s(2:end), value);
      if ~__tavex__("unchanged", part, changed)
        obj = builtin("subsasgn", obj, s(1), changed);
      end
    end

    function r = horzcat(varargin)
      r = tavex.Object.no_arrays_();
    end

    function r = vertcat(varargin)
      r = tavex.Object.no_arrays_();
    end

    function r = cat(varargin)
      r = tavex.Object.no_arrays_();
    end
  end

  methods (Static, Hidden)
    function refuse_concatenation_(message)
      % Octave 7 reports a failed concatenation as "CLASS/horzcat method failed" only, so
      % the reason is printed as well.
      fputs(stderr, ["error: " message "\n"]);
      error("tavex:array", message);
    end

    function r = no_arrays_()
      r = [];
      tavex.Object.refuse_concatenation_(["tavex objects do not form arrays: put them in a cell array ", ...
                             "({a, b}), or use cell(LIST) for the elements of a list"]);
    end
  end
end
