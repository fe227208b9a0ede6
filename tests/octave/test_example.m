% What users write, line by line, on the four-bar linkage, then what it did. The output
% file stays for the command-line tool to read back.
copyfile(fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "fourbar.xml"), ".");

% The Octave guide's first example (its first block that reads the four-bar linkage),
% run line by line as a user types it.
guide = fileread(fullfile(getenv("TAVEX_SOURCE_DIR"), "docs", "octave.md"));
blocks = strsplit(guide, "```");
example = blocks{find(!cellfun(@isempty, strfind(blocks, 'tavex.parse("fourbar.xml")')), 1)};
lines = strsplit(strtrim(example), "\n");
assert(lines{1}, "octave");  % the block's language
lines = lines(2:end);
assert(numel(lines) >= 9);
said = "";
for i = 1:numel(lines)
  said = [said evalc(lines{i})];
end

assert(class(m), "tavex.KinovarXMLFile");
assert(class(b), "tavex.Body");
assert(b.name, "coupler");
assert(class(j), "tavex.SimpleJoint");
assert(crank == m.subsystem.bodies{1});
shown = strtrim(strsplit(said, "\n"));
for line = {tavex.version(), "tavex.KinovarXMLFile object with properties:", ...
            'modelName: "fourbar"', 'subsystem: <Subsystem "fourbar">'}
  assert(any(strcmp(shown, line{1})), "the example's output lacks '%s'", line{1});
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
