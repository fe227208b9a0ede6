% Files that cannot be read give [], files that cannot be written and refused values give
% Octave errors with the module's or the runtime's message; none of it harms the objects in
% use or Octave itself.
examples = fullfile(getenv("TAVEX_SOURCE_DIR"), "examples");

% Reading: no file, an empty file, no model document, a leaf as root: [] without a message.
fclose(fopen("empty.xml", "w"));
fid = fopen("garbage.xml", "w"); fwrite(fid, uint8([0:255 60 62 0])); fclose(fid);
fid = fopen("leaf.xml", "w"); fputs(fid, "<?xml version=\"1.0\"?>\n<name>\"x\"</name>\n"); fclose(fid);
for file = {"missing.xml", "empty.xml", "garbage.xml", "leaf.xml", "."}
  r = tavex.parse(file{1});
  assert(isempty(r) && isnumeric(r), "parse(%s) gave a %s", file{1}, class(r));
end
expect_error("tavex.parse(3)", "the file name must be a text");
expect_error("tavex.parse()", "call tavex.parse(FILE)");

% Writing: the module's message; an existing file is left as it was.
m = tavex.parse(fullfile(examples, "fourbar.xml"));
expect_error('tavex.emit(m, "no/such/folder/out.xml")', ...
             'cannot write "no/such/folder/out.xml": No such file or directory');
fid = fopen("kept.xml", "w"); fputs(fid, "previous contents"); fclose(fid);
bad = m.subsystem.bodies{1};
bad.mass = NaN;
expect_error('tavex.emit(m, "kept.xml")', 'cannot write "kept.xml": cannot write NaN in element "mass"');
assert(fileread("kept.xml"), "previous contents");
bad.mass = 1;
expect_error('tavex.emit(m, "x.xml", "a\nb", "SYSTEM", "x.dtd")', ...
             'cannot write "x.xml": a DOCTYPE part holds a line end');
assert(!exist("x.xml", "file"));
expect_error('tavex.emit(m)', ...
             "call tavex.emit(ROOT, FILE) or tavex.emit(ROOT, FILE, NAME, WORD, LITERAL)");
expect_error('tavex.emit(m, "x.xml", "a", "b")', ...
             "call tavex.emit(ROOT, FILE) or tavex.emit(ROOT, FILE, NAME, WORD, LITERAL)");
expect_error('tavex.emit(3, "x.xml")', ...
             "method 'emit' of class 'xml': argument 1 expects a handle of class 'tavex_base', got a 1x1 matrix");
expect_error('tavex.emit([], "x.xml")', ...
             "method 'emit' of class 'xml': argument 1 expects a handle of class 'tavex_base', got a 0x0 matrix");

% Names the host does not know, indexing it does not have, constructors it does not offer.
b = tavex.Body();
expect_error("b.nothing", "class 'Body' has no property or method 'nothing'");
expect_error("b.nothing = 1", "class 'Body' has no property 'nothing'");
expect_error("b.add_frames = 1", "class 'Body' has no property 'add_frames'");
expect_error("b.add_frames(1)", "method 'add_frames' of class 'Body' takes 0 argument(s), not 1");
expect_error("b(1)", "tavex.Body objects are indexed by name (obj.name), not with ()");
expect_error("b{1}", "tavex.Body objects are indexed by name (obj.name), not with {}");
expect_error("b(1) = 2", "tavex.Body objects are indexed by name (obj.name), not with ()");
expect_error("tavex.Body(3)", "tavex.Body takes no arguments: tavex.Body() makes a new host object");
expect_error("tavex.Body(uint64(1))", ...
             "tavex.Body takes no arguments: tavex.Body() makes a new host object");
expect_error("tavex.tavex_base()", "class 'tavex_base' offers no constructor without arguments");
expect_error("tavex.Object()", "no class 'Object' in package 'tavex'");
expect_error('__tavex__("no such command")', "__tavex__: unknown command 'no such command'");
expect_error("__tavex__()", "__tavex__: the first argument names a command");
expect_error('__tavex__("member", struct(), "x")', ...
             "expected a tavex object, got a value of class 'struct'");

% Errors carry one identifier, so callers can tell them apart.
try
  b.inertia = 1;
catch err
  assert(err.identifier, "tavex:error");
  assert(err.message, "Parameter must be an 3x3 double matrix.");
end

% After all that the objects still work.
b.name = "still here";
assert(b.name, "still here");
assert(m.subsystem.bodies{1}.mass, 1);
