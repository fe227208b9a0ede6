% What Octave users see of a model: assignments through paths that change objects in place,
% struct(), help, and the warning of emit for connections a document cannot hold.
m = tavex.parse(fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "fourbar.xml"));
s = m.subsystem;
target = s.joints{1}.follower.connection;

% Octave sets back what it read on the way; that stores nothing new, so the objects stay
% the model's own and joints keep their connections.
m.subsystem.tag = 5;
m.subsystem.bodies{1}.frames{1}.position(2) = 4;
m.subsystem.bodies{1}.handle.h = 3;
assert(m.subsystem == s);
assert(s.tag, 5);
assert(s.bodies{1}.frames{1}.position, [0 4 0]);
assert(s.bodies{1}.handle.h, 3);
assert(s.joints{1}.follower.connection == target);
assert(target == s.bodies{1}.frames{1});

% struct(): the values as plain Octave data; objects owned as structs, lists as cell
% arrays, references as a text. Later output is not indented.
st = struct(s.bodies{1});
assert(isstruct(st) && isstruct(st.handle) && st.handle.h == 3);
assert(iscell(st.frames) && numel(st.frames) == 2 && isstruct(st.frames{1}));
assert(st.frames{1}.position, [0 4 0]);
assert(st.mass, 0.12);
side = struct(s.joints{1}.follower);
assert(side.connection, '<Frame "CS1">');
assert(evalc("x = 1"), "x = 1\n");

% help lists the superclass, the properties with their types and units, and the methods.
text = evalc("help tavex.Body");
for part = {"Superclass: tavex.Block", "real, its unit named in massUnits", ...
            "list of Frame", "add_frames()", "appends a new element to frames", ...
            "Of tavex.KVObject:", "tag "}
  assert(!isempty(strfind(text, part{1})), "help tavex.Body lacks '%s':\n%s", part{1}, text);
end
text = evalc("help tavex.Contents");
for part = {"tavex.get_all(LIST, NAME)", "tavex.save_model(OBJ, FILE)", "tavex.Body", "tavex.List"}
  assert(!isempty(strfind(text, part{1})), "help tavex.Contents lacks '%s'", part{1});
end

% emit: a joint side connected to an object the written document does not hold is named
% in a warning before the file is written; a whole model gives none.
lastwarn("");
tavex.emit(m, "whole.xml");
assert(lastwarn(), "");
s.bodies{1}.frames = {};  % CS1 and CS2, to which two joints are connected
said = evalc('tavex.emit(m, "cut.xml")');
[message, id] = lastwarn();
assert(id, "tavex:emit");
for side = {'subsystem.joints[0].follower.connection refers to Frame "CS1"', ...
            'subsystem.joints[1].base.connection refers to Frame "CS2"'}
  assert(!isempty(strfind(said, ['tavex.emit: "cut.xml": ' side{1} ', which is not part ' ...
                                 'of the written document; the file holds no connection there'])), said);
end
assert(numel(strfind(said, "tavex.emit:")), 2);
back = tavex.parse("cut.xml");
assert(isempty(back.subsystem.joints{1}.follower.connection));
