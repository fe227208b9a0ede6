% Files that cannot be read give [], files that cannot be written and refused values give
% Octave errors with the module's or the runtime's message; none of it harms the objects in
% use or Octave itself.
examples = fullfile(getenv("TAVEX_SOURCE_DIR"), "examples");

% Reading: each file that gives no model gives [] and a warning with the reason, which is
% also the second result; a device is not read at all (/dev/zero would never end).
fclose(fopen("empty.xml", "w"));
fid = fopen("garbage.xml", "w"); fwrite(fid, uint8([0:255 60 62 0])); fclose(fid);
fid = fopen("leaf.xml", "w"); fputs(fid, "<?xml version=\"1.0\"?>\n<name>\"x\"</name>\n"); fclose(fid);
fid = fopen("syntax.xml", "w"); fputs(fid, "<?xml version=\"1.0\"?>\n<Body>\n  <name>\"a\" \"b\"</name>\n</Body>\n"); fclose(fid);
fid = fopen("unreadable.xml", "w"); fputs(fid, fileread(fullfile(examples, "fourbar.xml"))); fclose(fid);
[~, user] = system("id -u");
unreadable = str2double(user) != 0;  % root reads any file
if unreadable
  system("chmod 000 unreadable.xml");
end
cases = {
  "missing.xml",       "no such file"
  "empty.xml",         "not a model document: line 1, column 1: "
  "garbage.xml",       "not a model document: line "
  "leaf.xml",          "not a model document: the root element <name> names no class; no object is read"
  "syntax.xml",        "not a model document: line 3, column 13: unexpected STRING \"b\""
  ".",                 "it is a folder, not a file"
  "/dev/zero",         "it is a device, not a file; it is not read"
};
if unreadable
  cases(end + 1, :) = {"unreadable.xml", "cannot be opened: Permission denied"};
end
for i = 1:rows(cases)
  [file, reason] = cases{i, :};
  lastwarn("");
  [r, why] = tavex.parse(file);
  assert(isempty(r) && isnumeric(r), "parse(%s) gave a %s", file, class(r));
  assert(strncmp(why, reason, numel(reason)), "parse(%s): why is '%s'", file, why);
  [message, id] = lastwarn();
  assert(id, "tavex:parse");
  assert(message, sprintf('tavex.parse: "%s": %s', file, why));
end
[r, why] = tavex.parse(fullfile(examples, "fourbar.xml"));
assert(class(r), "tavex.KinovarXMLFile");
assert(why, "");
% Users can turn the warning off.
warning("off", "tavex:parse");
lastwarn("");
assert(isempty(tavex.parse("missing.xml")));
assert(lastwarn(), "");
warning("on", "tavex:parse");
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
             'cannot write "x.xml": the DOCTYPE name holds a line end');
assert(!exist("x.xml", "file"));
expect_error('tavex.emit(m)', ...
             "call tavex.emit(ROOT, FILE) or tavex.emit(ROOT, FILE, NAME, WORD, LITERAL)");
expect_error('tavex.emit(m, "x.xml", "a", "b")', ...
             "call tavex.emit(ROOT, FILE) or tavex.emit(ROOT, FILE, NAME, WORD, LITERAL)");
expect_error('tavex.emit(3, "x.xml")', ...
             "method 'emit' of class 'xml': argument 1 expects a handle of class 'tavex_base', got a 1x1 matrix");
expect_error('tavex.emit([], "x.xml")', ...
             "method 'emit' of class 'xml': argument 1 expects a handle of class 'tavex_base', got a 0x0 matrix");

% Names the host does not know and indexing the objects do not have are Octave's own
% errors; constructors the host does not offer, the runtime's.
b = tavex.Body();
expect_error("b.nothing", "subsref: unknown method or property: nothing");
expect_error("b.nothing = 1", "subsasgn: unknown property: nothing");
expect_error("b.add_frames = 1", "subsasgn: unknown property: add_frames");
expect_error("b.add_frames(1)", "method 'add_frames' of class 'Body' takes 0 argument(s), not 1");
expect_error("b{1}", "object cannot be indexed with '{'");
expect_error("tavex.Body(3)", "tavex.Body takes no arguments: tavex.Body() makes a new host object");
expect_error("tavex.tavex_base()", "class 'tavex_base' offers no constructor without arguments");
expect_error("tavex.Object()", "no class 'Object' in package 'tavex'");
expect_error("tavex.List()", "tavex.List objects are read from list properties, not made");
expect_error('__tavex__("no such command")', "__tavex__: unknown command 'no such command'");
expect_error("__tavex__()", "__tavex__: the first argument names a command");
expect_error('__tavex__("get", struct(), "x")', ...
             "expected a tavex object, got a value of class 'struct'");
% Objects do not form arrays: concatenating them says to use a cell array.
[~, said] = system(sprintf("%s --no-history --norc --quiet --path %s --eval %s 2>&1", ...
                           fullfile(OCTAVE_HOME, "bin", "octave-cli"), ...
                           fileparts(which("__tavex__")), ...
                           "\"b = tavex.Body(); x = [b, b];\""));
assert(!isempty(strfind(said, "tavex objects do not form arrays: put them in a cell array")), said);

% Errors carry one identifier, so callers can tell them apart.
try
  b.inertia = 1;
catch err
  assert(err.identifier, "tavex:error");
  assert(err.message, "Parameter must be an 3x3 double matrix. (got double 1x1)");
end

% After all that the objects still work.
b.name = "still here";
assert(b.name, "still here");
assert(m.subsystem.bodies{1}.mass, 1);
