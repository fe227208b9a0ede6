% The copy rule: an assignment written out stores a copy, even of the value the property
% holds already; the assignments Octave adds itself after a nested one (setting back each
% part read on the way) change nothing and cut no connection.
m = tavex.parse(fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "fourbar.xml"));
s = m.subsystem;
ground = s.grounds{1};
crank = s.bodies{1};
pivot = s.joints{1};  % base: the ground's frame, follower: the crank's frame CS1

% Nested assignments through object properties, lists and elements: the parts are changed
% in place, objects held before stay the model's own, and every joint keeps its side.
m.subsystem.grounds{1}.frame.name = "world";
m.subsystem.joints{1}.base.connection.tag = 7;
m.subsystem.bodies{1}.frames{1}.position(3) = 0.5;
crank.frames{1}.name = "pin";
assert(ground.frame.name, "world");
assert(ground.frame.tag, 7);
assert(crank.frames{1}.position(3), 0.5);
assert(crank.frames{1}.name, "pin");
assert(pivot.base.connection == ground.frame);
assert(pivot.follower.connection == crank.frames{1});
assert(m.subsystem == s && s.grounds{1} == ground && s.bodies{1} == crank);
lastwarn("");
tavex.emit(m, "nested.xml");
assert(lastwarn(), "");

% Written out, the assignment of the value held stores a copy of it: the object given is
% no longer the model's, and a joint connected to the old one is connected to it no more.
g = tavex.Ground();
fr = g.frame;
g.frame = fr;
fr.name = "n2";
assert(g.frame.name, "");
assert(g.frame ~= fr);

ground.frame = ground.frame;
assert(ground.frame.name, "world");
assert(pivot.base.connection ~= ground.frame);

frames = crank.frames;
crank.frames = frames;
assert(numel(crank.frames), 2);
assert(crank.frames{1}.name, "pin");
assert(crank.frames{1} ~= frames{1});
assert(pivot.follower.connection ~= crank.frames{1});

said = evalc('tavex.emit(m, "copied.xml")');
for side = {"subsystem.joints[0].base.connection", "subsystem.joints[0].follower.connection"}
  assert(!isempty(strfind(said, side{1})), said);
end
