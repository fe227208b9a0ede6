function generate_classes(folder)
  % generate_classes(FOLDER) writes into FOLDER (the +tavex package folder) one classdef file
  % per host class of the module's package "tavex", mirroring the host: each class derives
  % from the Octave class of its host superclass (or from tavex.Object), and declares the
  % host properties it adds as Dependent properties, read and set through the host, and the
  % host methods it adds, so that class(), isa(), properties(), help and tab completion
  % follow the host's classes. Also writes Contents.m, which lists the package. Files from
  % an earlier run that no class needs any more are removed; unchanged files are left
  % untouched. Run when the front end is built.
  marker = "% Generated from the tavex module's host class";
  classes = __tavex__("classes");
  taken = reserved_names();
  declared = struct();   % names each generated class declares, itself and above
  described = struct();  % help lines of each generated class's own members
  written = {};
  % Superclasses first; a class whose superclass has no Octave class derives from
  % tavex.Object.
  names = {classes.name};
  pending = 1:numel(classes);
  while ~isempty(pending)
    ready = arrayfun(@(i) isempty(classes(i).superclass) ...
                          || ~any(strcmp(classes(i).superclass, names(pending))), pending);
    if ~any(ready)
      ready(1) = true;  % a loop of superclasses: break it anywhere
    end
    for c = classes(pending(ready))
      if ~valid_name(c.name) || any(strcmp(c.name, taken.classes))
        warning("generate_classes: host class '%s' has no Octave class: not a usable name", ...
                c.name);
        continue;
      end
      above = {};
      parent = "tavex.Object";
      if ~isempty(c.superclass) && isfield(declared, c.superclass)
        above = declared.(c.superclass);
        parent = ["tavex." c.superclass];
      end
      [props, kept_props] = usable(c.properties, [above; taken.members], c.name);
      [meths, kept_meths] = usable(c.methods, [above; taken.members; props], c.name);
      declared.(c.name) = [above; props; meths];
      c.types = c.types(kept_props);
      c.results = c.results(kept_meths);
      described.(c.name) = describe(c, props, meths);
      file = fullfile(folder, [c.name ".m"]);
      write_if_changed(file, class_text(marker, c, parent, props, meths, described));
      written{end + 1} = file;
    end
    pending = pending(~ready);
  end
  contents = fullfile(folder, "Contents.m");
  write_if_changed(contents, contents_text(marker, classes, described));
  written{end + 1} = contents;
  remove_stale(folder, marker, written);
end

function taken = reserved_names()
  % Names the generated classes must not take: those of tavex.Object and its handle base,
  % and the package's functions.
  taken.members = unique([methods("tavex.Object"); {"tavex_ref_"; "delete"}]);
  taken.classes = {"Object"; "List"; "parse"; "emit"; "get_all"; "set_all"; "save_model";
                   "load_model"; "version"; "Contents"};
end

function ok = valid_name(name)
  ok = isvarname(name) && ~iskeyword(name);
end

function [names, keep] = usable(names, taken, cls)
  names = names(:);
  keep = true(size(names));
  for i = 1:numel(names)
    if ~valid_name(names{i})
      warning("generate_classes: %s.%s is not declared: not a usable name", cls, names{i});
      keep(i) = false;
    elseif any(strcmp(names{i}, taken))
      keep(i) = false;  % declared above, or reached through subsref only
    end
  end
  names = names(keep);
end

function lines = describe(c, props, meths)
  % The help lines of a class's own properties and methods.
  lines = {};
  for i = 1:numel(props)
    text = c.types{i};
    units = [props{i} "Units"];
    if any(strcmp(units, c.properties))
      text = [text ", its unit named in " units];
    end
    lines{end + 1} = sprintf("    %-20s %s", props{i}, text);
  end
  for i = 1:numel(meths)
    if strncmp(meths{i}, "add_", 4)
      what = sprintf("appends a new element to %s and returns it", meths{i}(5:end));
    elseif c.results(i)
      what = "calls the host method; gives its result";
    else
      what = "calls the host method";
    end
    lines{end + 1} = sprintf("    %-20s %s", [meths{i} "()"], what);
  end
end

function text = class_text(marker, c, parent, props, meths, described)
  lines = {sprintf("%s \"%s\"; do not edit.", marker, c.name)
           sprintf("classdef %s < %s", c.name, parent)
           sprintf("  %% tavex.%s: an object of the host class \"%s\" of the tavex module.", ...
                   c.name, c.name)
           sprintf("  %% Superclass: %s", parent)
           "  %"};
  % Members by the class that declares them, its own first.
  above = {};
  chain = {c.name};
  while isfield(described, chain{end})
    own = described.(chain{end});
    if ~isempty(own)
      above{end + 1} = sprintf("  %% Of tavex.%s:", chain{end});
      above = [above, strcat({"  %"}, own)];
    end
    next = superclass_of(chain{end});
    if isempty(next)
      break;
    end
    chain{end + 1} = next;
  end
  lines = [lines; above'
           {"  %"
            "  % Reading a property gives its value; setting an object or a list property"
            "  % stores copies (see help tavex.Object). tavex.get_all and tavex.set_all read and set"
            "  % one property of every element of a list at once."}];
  if ~isempty(props)
    lines{end + 1} = "  properties (Dependent)";
    lines = [lines; strcat({"    "}, props)];
    lines{end + 1} = "  end";
  end
  lines = [lines
           {"  methods"
            sprintf("    function obj = %s(varargin)", c.name)
            sprintf("      if strcmp(class(obj), \"tavex.%s\")", c.name)
            sprintf("        obj = __tavex__(\"new\", \"tavex.%s\", varargin{:});", c.name)
            "      end"
            "    end"}];
  for i = 1:numel(props)
    lines = [lines
             {sprintf("    function v = get.%s(obj)", props{i})
              sprintf("      v = __tavex__(\"get\", obj, \"%s\");", props{i})
              "    end"
              sprintf("    function set.%s(obj, v)", props{i})
              sprintf("      __tavex__(\"set\", obj, \"%s\", v);", props{i})
              "    end"}];
  end
  for i = 1:numel(meths)
    if c.results(i)
      head = sprintf("    function r = %s(obj, varargin)", meths{i});
      body = sprintf("      r = __tavex__(\"call\", obj, \"%s\", varargin{:});", meths{i});
    else
      head = sprintf("    function %s(obj, varargin)", meths{i});
      body = sprintf("      __tavex__(\"call\", obj, \"%s\", varargin{:});", meths{i});
    end
    lines = [lines; {head; body; "    end"}];
  end
  lines = [lines; {"  end"; "end"}];
  text = [strjoin(lines', "\n") "\n"];
end

function name = superclass_of(cls)
  persistent supers
  if isempty(supers)
    all = __tavex__("classes");
    supers = struct();
    for c = all
      supers.(c.name) = c.superclass;
    end
  end
  name = "";
  if isfield(supers, cls)
    name = supers.(cls);
  end
end

function text = contents_text(marker, classes, described)
  lines = {"% tavex: models of mechanical assemblies, read and written as model documents."
           "%"
           "% Functions:"
           "%   tavex.parse(FILE)              the root object of a model file, or [] and why"
           "%   tavex.emit(ROOT, FILE)         writes a model file"
           "%   tavex.save_model(OBJ, FILE)    writes a model with its host-only values"
           "%   tavex.load_model(FILE)         reads what tavex.save_model wrote"
           "%   tavex.get_all(LIST, NAME)      one property of every element, as one array"
           "%   tavex.set_all(LIST, NAME, V)   sets one property of every element"
           "%   tavex.version()                the version of tavex, as tavex --version gives it"
           "%"
           "% Classes (tavex.NAME() makes a new object; help tavex.NAME tells more):"
           "%   tavex.Object                   the base of them all"
           "%   tavex.List                     the elements of a list property"};
  for c = classes
    if isfield(described, c.name)
      parent = c.superclass;
      if isempty(parent)
        parent = "Object";
      end
      lines{end + 1} = sprintf("%%   tavex.%-24s derives from tavex.%s", c.name, parent);
    end
  end
  lines = [lines; {""; sprintf("%s list; do not edit.", marker); ""}];
  text = strjoin(lines', "\n");
end

function write_if_changed(file, text)
  [fid, msg] = fopen(file, "r");
  if fid >= 0
    old = fread(fid, Inf, "char=>char")';
    fclose(fid);
    if strcmp(old, text)
      return;
    end
  end
  [fid, msg] = fopen(file, "w");
  if fid < 0
    error("generate_classes: cannot write %s: %s", file, msg);
  end
  fputs(fid, text);
  if fclose(fid) ~= 0
    error("generate_classes: cannot write %s", file);
  end
end

function remove_stale(folder, marker, written)
  files = dir(fullfile(folder, "*.m"));
  for i = 1:numel(files)
    file = fullfile(folder, files(i).name);
    if any(strcmp(file, written))
      continue;
    end
    fid = fopen(file, "r");
    if fid < 0
      continue;
    end
    first = fgetl(fid);
    fclose(fid);
    if ischar(first) && strncmp(first, marker, numel(marker))
      delete(file);
    end
  end
end
