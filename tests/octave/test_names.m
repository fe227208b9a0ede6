% A list element by its name, where no other element of the list has it: a name stands
% for a position in every index of a list, and ismember tells whether an element has it.
m = tavex.parse(fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "fourbar.xml"));
s = m.subsystem;
bodies = s.bodies;

assert(bodies{"coupler"} == bodies{2});
assert(s.bodies{"rocker"}.mass, 0.22);
assert(s.joints{"crank_pivot"}.follower.connection == s.bodies{"crank"}.frames{"CS1"});
picked = bodies("rocker");
assert(class(picked), "tavex.List");
assert(numel(picked) == 1 && picked{1} == bodies{3});
assert(ismember("crank", bodies));
assert(!ismember("nobody", bodies));
assert(ismember({"crank", "nobody"; "", "rocker"}, bodies), logical([1 0; 0 1]));

% Through a path the element named is changed in place, and connections stay.
s.bodies{"crank"}.frames{"CS1"}.name = "pin";
assert(bodies{1}.frames{1}.name, "pin");
assert(s.joints{1}.follower.connection == bodies{1}.frames{"pin"});

% Names are read when asked; positions in messages count from 1, as Octave's do.
expect_error('bodies{"nobody"}', 'no element of bodies is named "nobody"');
second = bodies{2};
second.name = "crank";
assert(ismember("crank", bodies));
twice = 'elements 1 and 2 of bodies are both named "crank"; choose one by index';
expect_error('bodies{"crank"}', twice);
expect_error('s.bodies{"crank"}.mass = 1', twice);
expect_error('bodies("crank")', twice);
third = bodies{3};
third.name = "crank";
expect_error('bodies{"crank"}', ...
             'elements 1, 2 and 3 of bodies are all named "crank"; choose one by index');
assert(bodies{1}.mass, 0.12);  % nothing was changed by the refused assignment

% An element without a name is found by the empty name; a name of any bytes is found.
extra = s.add_bodies();
extra.name = "Kurbel \xc3\xa4";
assert(s.bodies{"Kurbel \xc3\xa4"} == extra);
assert(s.add_bodies() == s.bodies{""});

% A name replaces or removes the element it chooses; setting the list back stores copies.
s.bodies("Kurbel \xc3\xa4") = [];
assert(!ismember("Kurbel \xc3\xa4", s.bodies) && numel(s.bodies) == 4);
expect_error('s.bodies{"nobody"} = tavex.Body()', 'no element of bodies is named "nobody"');
