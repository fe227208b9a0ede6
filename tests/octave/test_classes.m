% The Octave classes mirror the host's: every model class can be made, class() and isa()
% follow the host's superclasses, properties(), fieldnames() and tab completion list the
% host's properties and methods, and objects read from a file get the class of their
% host object, whatever list or field holds them.
chains = {
  "KVObject",          {"tavex_base"}
  "Handle",            {"KVObject", "tavex_base"}
  "PortHandle",        {"Handle", "KVObject", "tavex_base"}
  "Connectable",       {"KVObject", "tavex_base"}
  "Frame",             {"Connectable", "KVObject", "tavex_base"}
  "JointSide",         {"Connectable", "KVObject", "tavex_base"}
  "Primitive",         {"KVObject", "tavex_base"}
  "Block",             {"KVObject", "tavex_base"}
  "Body",              {"Block", "KVObject", "tavex_base"}
  "Joint",             {"Block", "KVObject", "tavex_base"}
  "SimpleJoint",       {"Joint", "Block", "KVObject", "tavex_base"}
  "MasslessConnector", {"Joint", "Block", "KVObject", "tavex_base"}
  "Ground",            {"Block", "KVObject", "tavex_base"}
  "Subsystem",         {"Block", "KVObject", "tavex_base"}
  "Port",              {"Block", "KVObject", "tavex_base"}
  "KinovarXMLFile",    {"tavex_base"}
};
for i = 1:rows(chains)
  name = chains{i, 1};
  obj = feval(["tavex." name]);
  assert(class(obj), ["tavex." name]);
  for above = [chains{i, 2}, {"Object"}]
    assert(isa(obj, ["tavex." above{1}]), "%s is not a tavex.%s", name, above{1});
  end
  assert(!isa(obj, "tavex.Body") || strcmp(name, "Body"));
  assert(!isempty(evalc("disp(obj)")));
end

% properties() and fieldnames() give the host's names, superclasses' first.
b = tavex.Body();
body_properties = {"name"; "tag"; "handle"; "status"; "mass"; "massUnits"; "inertia";
                   "inertiaUnits"; "volume"; "volumeUnits"; "surfaceArea"; "surfaceAreaUnits";
                   "frames"; "geometryFileName"};
assert(properties(b), body_properties);
assert(fieldnames(b), body_properties);
printed = evalc("properties(b)");
assert(!isempty(strfind(printed, "properties for class tavex.Body:")));
assert(!isempty(strfind(printed, "  geometryFileName")));
assert(properties(tavex.SimpleJoint())(end - 2:end), {"base"; "follower"; "primitives"});

% Tab completion offers the host's properties and methods (rows padded with NULs).
% completion_matches sees the workspace it is called from.
s = tavex.Subsystem();
offered = regexprep(cellstr(completion_matches("s.add_")), [char(0) "+$"], "");
for method = {"add_bodies", "add_joints", "add_grounds", "add_subsystems", "add_connectionPorts"}
  assert(any(strcmp(offered, ["s." method{1}])), "no completion s.%s", method{1});
end
offered = regexprep(cellstr(completion_matches("b.mass")), [char(0) "+$"], "");
assert(all(ismember({"b.mass", "b.massUnits"}, offered)));

% Objects read back have their own classes, also where a list or field names a superclass.
m = tavex.parse(fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "fourbar.xml"));
joints = m.subsystem.joints;
kinds = cellfun(@class, joints, "UniformOutput", false);
assert(all(ismember(kinds, {"tavex.Joint", "tavex.SimpleJoint", "tavex.MasslessConnector"})));
assert(any(strcmp(kinds, "tavex.SimpleJoint")));
assert(class(joints{1}.base.connection), "tavex.Frame");
x = tavex.xml();
assert(class(x.parse(fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "fourbar.xml"))), ...
       "tavex.KinovarXMLFile");

% tavex.version() is the project's version, as its CMakeLists.txt declares it.
v = tavex.version();
assert(ischar(v) && rows(v) == 1 && !isempty(regexp(v, '^\d+\.\d+\.\d+$', "once")), v);
text = fileread(fullfile(getenv("TAVEX_SOURCE_DIR"), "CMakeLists.txt"));
assert(v, regexp(text, 'project\(tavex VERSION ([0-9.]+)', "tokens", "once"){1});
