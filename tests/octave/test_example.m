% What users write, line by line, on the four-bar linkage, then what it did. The output
% file stays for the command-line tool to read back.
mkdir("examples");
copyfile(fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "fourbar.xml"), "examples");

m = tavex.parse("examples/fourbar.xml");     % root object, or [] when the file cannot be read
b = m.subsystem.bodies{2};                    % lists are cell arrays of objects
b.mass = 2.5;
b.inertia = eye(3) * 0.1;                     % 3 x 3 matrices and 3-vectors as Octave matrices
f = b.add_frames();  f.name = "tip";  f.position = [0 0 0.3];
j = tavex.SimpleJoint();                      % every model class can be created
tavex.emit(m, "out.xml");                     % short form; tavex.emit(m, file, name, word, literal) for the DOCTYPE
disp(m)                                       % a short readable summary of the object

assert(class(m), "tavex.KinovarXMLFile");
assert(class(b), "tavex.Body");
assert(b.name, "coupler");
assert(class(j), "tavex.SimpleJoint");
shown = strtrim(strsplit(evalc("disp(m)"), "\n"));
for line = {"tavex.KinovarXMLFile object with properties:", 'modelName: "fourbar"', ...
            'subsystem: <Subsystem "fourbar">'}
  assert(any(strcmp(shown, line{1})), "disp(m) lacks '%s'", line{1});
end

% The file written holds the changes, and nothing else changed.
back = tavex.parse("out.xml");
c = back.subsystem.bodies{2};
assert(c.name, "coupler");
assert(c.mass, 2.5);
assert(c.inertia, eye(3) * 0.1);
assert(numel(c.frames), 3);
assert(c.frames{3}.name, "tip");
assert(c.frames{3}.position, [0 0 0.3]);
assert(back.subsystem.bodies{1}.mass, m.subsystem.bodies{1}.mass);
assert(numel(back.subsystem.joints), numel(m.subsystem.joints));

% The long form writes the DOCTYPE line.
tavex.emit(m, "doctype.xml", "KinovarXMLFile", "SYSTEM", "kinovar.dtd");
lines = strsplit(fileread("doctype.xml"), "\n");
assert(lines{1}, '<?xml version="1.0"?>');
assert(lines{2}, '<!DOCTYPE KinovarXMLFile SYSTEM "kinovar.dtd" >');
assert(class(tavex.parse("doctype.xml")), "tavex.KinovarXMLFile");
