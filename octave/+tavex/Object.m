classdef Object < handle
  % Base of the classes of the tavex package: one object of the module, reached through
  % one host reference.
  %
  % obj.NAME reads the host property NAME, obj.NAME = VALUE sets it, obj.NAME(ARGS...) calls
  % the host method NAME ("add_" methods included). Numbers and matrices are double
  % matrices, texts char row vectors, objects tavex objects, lists cell arrays of tavex
  % objects, and no object is []. Setting an object or a list stores copies, as the host
  % does; objects read on the way are changed in place.
  %
  % Each tavex object holds one reference to its host handle and gives it back when Octave
  % deletes the object (its last variable cleared or reassigned). Two objects read from the
  % same model object compare equal with ==.

  % Transient: a saved object would hold an id of another Octave process.
  properties (Hidden, Transient, SetAccess = private)
    tavex_ref_ = uint64(0);  % id of the host reference, kept by __tavex__
  end

  methods
    function obj = Object(varargin)
      % With no arguments: a new host object of the class this class is named after.
      obj.tavex_ref_ = __tavex__("bind", class(obj), varargin{:});
    end

    function delete(obj)
      % Releasing an id twice does nothing, so a delete called again is harmless.
      __tavex__("release", obj.tavex_ref_);
    end

    function varargout = subsref(obj, s)
      v = obj;
      k = 1;
      while k <= numel(s)
        % Any object met on the way is one of ours: the host gives no others. (isa would
        % miss objects made before a "clear classes".)
        if isobject(v)
          name = s(k).subs;
          [out, k] = tavex.Object.member_(v, s, k);
          if isempty(out)
            if k <= numel(s)
              error("tavex:index", "'%s' gives no value to index into", name);
            end
            varargout = {};
            return;
          end
          v = out{1};
        elseif any(strcmp({s(k:end).type}, "."))
          % A list on the way to one of its objects: index it one step at a time.
          v = builtin("subsref", v, s(k));
          k = k + 1;
        else
          [varargout{1:max(nargout, 1)}] = builtin("subsref", v, s(k:end));
          return;
        end
      end
      varargout = {v};
    end

    function obj = subsasgn(obj, s, value)
      tavex.Object.assign_(obj, s, value);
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
  end

  methods (Hidden)
    function out = call_(obj, name, args)
      % {result} of the host method NAME called with the cell ARGS, or {} when it gives none.
      out = __tavex__("call", obj, name, args);
    end
  end

  methods (Static, Hidden)
    function [out, k] = member_(v, s, k)
      % {value} of the member of v that s(k) names, and the index after the indices used.
      if ~strcmp(s(k).type, ".")
        error("tavex:index", "%s objects are indexed by name (obj.name), not with %s", ...
              class(v), s(k).type);
      end
      if k < numel(s) && strcmp(s(k + 1).type, "()")
        [out, called] = __tavex__("member", v, s(k).subs, s(k + 1).subs);
      else
        [out, called] = __tavex__("member", v, s(k).subs);
      end
      k = k + 1 + called;
    end

    function assign_(w, s, value)
      % Sets what s names below the object w. Objects on the way are changed in place; a
      % plain value on the way (a matrix, a text, a list) is changed and set back whole.
      if isscalar(s)
        if ~strcmp(s.type, ".")
          error("tavex:index", "%s objects are indexed by name (obj.name), not with %s", ...
                class(w), s.type);
        end
        __tavex__("set", w, s.subs, value);
        return;
      end
      [out, k] = tavex.Object.member_(w, s, 1);
      if k > numel(s) || isempty(out)
        error("tavex:index", "cannot assign to what method '%s' gives", s(1).subs);
      end
      v = out{1};
      if isobject(v)
        tavex.Object.assign_(v, s(k:end), value);
      elseif iscell(v) && k < numel(s) && any(strcmp(s(k).type, {"{}", "()"}))
        % Into one object of a list: the list itself stays as it is.
        element = builtin("subsref", v, s(k));
        if iscell(element) && isscalar(element)
          element = element{1};
        end
        tavex.Object.assign_(element, s(k + 1:end), value);
      else
        __tavex__("set", w, s(1).subs, builtin("subsasgn", v, s(k:end), value));
      end
    end
  end
end
