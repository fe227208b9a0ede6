function generate_classes(folder)
  % generate_classes(FOLDER) writes into FOLDER (the +tavex package folder) one classdef file
  % per host class of the module's package "tavex", mirroring the host: each class derives
  % from the Octave class of its host superclass (or from tavex.Object), and declares the
  % host properties and methods it adds, so that class(), isa(), properties() and tab
  % completion follow the host's classes. Files from an earlier run that no class needs any
  % more are removed; unchanged files are left untouched. Run when the front end is built.
  marker = "% Generated from the tavex module's host class";
  classes = __tavex__("classes");
  taken = reserved_names();
  declared = struct();   % names each generated class declares, itself and above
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
      props = usable(c.properties, [above; taken.members], c.name);
      meths = usable(c.methods, [above; taken.members; props], c.name);
      declared.(c.name) = [above; props; meths];
      file = fullfile(folder, [c.name ".m"]);
      write_if_changed(file, class_text(marker, c, parent, props, meths));
      written{end + 1} = file;
    end
    pending = pending(~ready);
  end
  remove_stale(folder, marker, written);
end

function taken = reserved_names()
  % Names the generated classes must not take: those of tavex.Object and its handle base,
  % and the package's functions.
  taken.members = unique([methods("tavex.Object"); {"tavex_ref_"}]);
  taken.classes = {"Object"; "parse"; "emit"};
end

function ok = valid_name(name)
  ok = isvarname(name) && ~iskeyword(name);
end

function names = usable(names, taken, cls)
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

function text = class_text(marker, c, parent, props, meths)
  lines = {sprintf("%s \"%s\"; do not edit.", marker, c.name)
           sprintf("classdef %s < %s", c.name, parent)
           sprintf("  %% An object of the host class \"%s\" of the tavex module.", c.name)};
  if ~isempty(props)
    lines{end + 1} = "  properties (Dependent)";
    lines = [lines; strcat({"    "}, props)];
    lines{end + 1} = "  end";
  end
  lines = [lines
           {"  methods"
            sprintf("    function obj = %s(varargin)", c.name)
            sprintf("      obj@%s(varargin{:});", parent)
            "    end"}];
  for i = 1:numel(meths)
    lines = [lines
             {sprintf("    function varargout = %s(obj, varargin)", meths{i})
              sprintf("      varargout = call_(obj, \"%s\", varargin);", meths{i})
              "    end"}];
  end
  lines = [lines; {"  end"; "end"}];
  text = [strjoin(lines', "\n") "\n"];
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
