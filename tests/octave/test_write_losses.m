% What a write cannot keep is said in a warning: a side parse read unconnected (its
% connection would close a cycle) and a text the file gives back otherwise.
source_dir = getenv("TAVEX_SOURCE_DIR");
cycle = fullfile(source_dir, "tests", "tools", "fixtures", "side_cycle.xml");
side = ['subsystem.joints["b"].base: its connection to subsystem.joints["a"].base closes a ' ...
        'cycle of ownership and connections and was not read; the file holds the side unconnected'];

m = tavex.parse(cycle);
said = evalc('tavex.emit(m, "e.xml")');
assert(numel(strfind(said, ['warning: tavex.emit: "e.xml": ' side])), 1, said);
said = evalc('tavex.save_model(m, "s.mat.xml")');
assert(numel(strfind(said, ['warning: tavex.save_model: "s.mat.xml": ' side])), 1, said);
% Connected again, the side is written as it stands, without a word.
loose = m.subsystem.joints{2}.base;  loose.connection = m.subsystem.grounds{1}.frame;
said = evalc('tavex.emit(m, "e.xml")');
assert(isempty(strfind(said, "warning")), said);

m = tavex.parse(fullfile(source_dir, "examples", "fourbar.xml"));
m.subsystem.name = 'a"b';              % a lone double quote
b = m.subsystem.bodies{2};  b.name = 'end\';   % a backslash at the end
b = m.subsystem.bodies{3};  b.name = 'ok\"';   % a backslash pair reads back as it is
said = evalc('tavex.emit(m, "t.xml")');
assert(numel(strfind(said, "warning: ")), 2, said);
quote = "subsystem.name: the text 'a\"b' cannot be written as it is; the file gives it back as 'a\\\"b'";
assert(numel(strfind(said, quote)), 1, said);
ending = "subsystem.bodies[1].name: the text 'end\\' cannot be written as it is; the file gives it back as 'end\\\\'";
assert(numel(strfind(said, ending)), 1, said);
back = tavex.parse("t.xml");
assert(back.subsystem.name, 'a\"b');
assert(back.subsystem.bodies{3}.name, 'ok\"');
% save_model keeps such texts in its own block: load_model gives them back unchanged.
said = evalc('tavex.save_model(m, "t.saved.xml")');
assert(isempty(strfind(said, "warning")), said);
loaded = tavex.load_model("t.saved.xml");
assert(loaded.subsystem.name, 'a"b');
assert(loaded.subsystem.bodies{2}.name, 'end\');
