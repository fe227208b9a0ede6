classdef List < handle
  % tavex.List: a list property's elements as they were when it was read, e.g.
  %   bodies = m.subsystem.bodies;
  % Elements become Octave objects only when they are reached, so reaching one costs the
  % same whatever the length of the list (m.subsystem.bodies{i}.mass in a loop is fine).
  %
  %   bodies{i}, bodies{end}     one element (Octave cannot give several from one {} index)
  %   bodies{"crank"}            the element named "crank", where no other element of the
  %                              list has that name (an error names them otherwise); a name
  %                              stands for a position wherever one does: bodies("crank"),
  %                              s.bodies{"crank"}.mass = 2, s.bodies("crank") = []
  %   ismember("crank", bodies)  true when an element is named "crank" (a cell array of
  %                              names gives one answer per name)
  %   bodies(2:4), bodies([])    a shorter list
  %   numel(bodies), isempty(bodies), size(bodies)
  %   cell(bodies)               a 1 x n cell array of the elements
  %   cellfun(f, bodies, ...)    f applied to each element, as for a cell array
  %   s.bodies{i}.mass = 2       changes the element in place
  %   b = bodies{i}; b.mass = 2  the same through a list held in a variable (Octave 7
  %                              refuses bodies{i}.mass = 2 for it with "invalid dot name
  %                              structure assignment", as for any object that has a length)
  %
  % All elements at once, as one array (much faster than a loop):
  %   masses = tavex.get_all(bodies, "mass");          % n x 1
  %   tavex.set_all(bodies, "mass", masses * 2);
  %   p = tavex.get_all(b.frames, "position");         % n x 3, one row per frame
  % (see help tavex.get_all and help tavex.set_all).
  %
  % Setting a list property stores copies of its elements, as the host does; so
  % s.bodies{end+1} = nb stores a copy of nb, and nb.mass = 77 afterwards does not reach the
  % model. Append with nb = s.add_bodies(). A list read before a change (an add_ call, a
  % set) keeps the elements it had.

  % Transient: a saved list would hold an id of another Octave process.
  properties (Hidden, Transient, SetAccess = private)
    tavex_ref_ = uint64(0);  % id of the list held by __tavex__
  end

  methods
    function L = List()
      error("tavex:index", "tavex.List objects are read from list properties, not made");
    end

    function n = numel(L, varargin)
      if nargin > 1
        n = 1;  % what one index gives in Octave
      else
        n = __tavex__("count", L);
      end
    end

    function varargout = size(L, dim)
      sz = [1, __tavex__("count", L)];
      if nargin > 1
        sz = sz(dim);
        varargout = {sz};
      elseif nargout <= 1
        varargout = {sz};
      else
        varargout = num2cell([sz, ones(1, nargout - 2)]);
      end
    end

    function n = length(L)
      n = __tavex__("count", L);
    end

    function r = isempty(L)
      r = __tavex__("count", L) == 0;
    end

    function r = ndims(L)
      r = 2;
    end

    function r = end(L, k, n)
      if n == 1 || k == 2
        r = __tavex__("count", L);
      else
        r = 1;
      end
    end

    function r = ismember(names, L)
      r = __tavex__("has_name", L, names);
    end

    function c = cell(L)
      c = __tavex__("cell", L);
    end

    function varargout = cellfun(f, varargin)
      for i = 1:numel(varargin)
        if isa(varargin{i}, "tavex.List")
          varargin{i} = __tavex__("cell", varargin{i});
        end
      end
      [varargout{1:max(nargout, 1)}] = cellfun(f, varargin{:});
    end

    function disp(L)
      printf("%s", __tavex__("list_text", L));
    end

    function varargout = subsref(L, s)
      % The common cases first: a property of one element, one element.
      if strcmp(s(1).type, "{}") && isscalar(s(1).subs)
        if numel(s) == 2 && strcmp(s(2).type, ".")
          [v, found] = __tavex__("element_get", L, s(1).subs{1}, s(2).subs);
          if found
            varargout = {v};
            return;
          end
        end
        v = __tavex__("element", L, s(1).subs{1});
      else
        v = tavex.List.index_value_(L, s(1));
      end
      if isscalar(s)
        varargout = {v};
      elseif nargout <= 1
        varargout = {subsref(v, s(2:end))};
      else
        [varargout{1:nargout}] = subsref(v, s(2:end));
      end
    end

    function L = subsasgn(L, s, value)
      switch s(1).type
        case "{}"
          if isscalar(s)
            L = __tavex__("replace", L, tavex.List.index_(s(1)), value);
          else
            % Into one element: changed in place, the list stays as it is.
            element = __tavex__("element", L, tavex.List.index_(s(1)));
            subsasgn(element, s(2:end), value);
          end
        case "()"
          if isscalar(s) && isempty(value) && isnumeric(value)
            L = __tavex__("remove", L, tavex.List.index_(s(1)));
          else
            error("tavex:index", ["LIST(i) = [] removes elements; LIST{i} = OBJECT sets ", ...
                                  "one (a copy is stored when the list is set)"]);
          end
        otherwise
          error("tavex:index", ["a tavex.List has no fields; set a property of every ", ...
                                "element with tavex.set_all(LIST, \"%s\", VALUES)"], s(1).subs);
      end
    end

    function r = horzcat(varargin)
      r = tavex.List.no_arrays_();
    end

    function r = vertcat(varargin)
      r = tavex.List.no_arrays_();
    end

    function r = cat(varargin)
      r = tavex.List.no_arrays_();
    end
  end

  methods (Static, Hidden)
    function v = index_value_(L, s)
      switch s.type
        case "{}"
          v = __tavex__("element", L, tavex.List.index_(s));
        case "()"
          v = __tavex__("pick", L, tavex.List.index_(s));
        otherwise
          error("tavex:index", ["a tavex.List has no fields: LIST{i} is an element, ", ...
                                "tavex.get_all(LIST, \"%s\") the property of every element"], ...
                s.subs);
      end
    end

    function idx = index_(s)
      subs = s.subs;
      if numel(subs) == 2 && isequal(subs{1}, 1)
        subs = subs(2);
      end
      if numel(subs) ~= 1
        error("tavex:index", "a tavex.List is indexed with one index, as a 1 x n cell array");
      end
      idx = subs{1};
    end

    function r = no_arrays_()
      r = [];
      tavex.Object.refuse_concatenation_(["tavex lists do not concatenate: [cell(A), cell(B)] gives a ", ...
                             "cell array of both, [A{:}] is not available in Octave"]);
    end
  end
end
