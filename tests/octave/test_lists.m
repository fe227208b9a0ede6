% Lists are tavex.List objects: a list as it was read, whose elements become Octave objects
% only when reached. They index, display and convert as a 1 x n cell array would, change
% elements in place, store copies when set, and give and take one property of every
% element as one array.
m = tavex.parse(fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "fourbar.xml"));
s = m.subsystem;
bodies = s.bodies;

% Display: each element's class and name.
shown = evalc("bodies");
for line = {'{1} Body "crank"', '{2} Body "coupler"', '{3} Body "rocker"', ...
            '1x3 tavex.List (bodies of Subsystem "fourbar")'}
  assert(!isempty(strfind(shown, line{1})), "the display lacks '%s':\n%s", line{1}, shown);
end
assert(isempty(strfind(evalc("disp(s)"), "unknown")));

% Indexing as a cell array, through a variable or the full path.
assert([numel(bodies), size(bodies), isempty(bodies), length(bodies)], [3 1 3 0 3]);
assert(bodies{end}.name, "rocker");
assert(s.bodies{end}.name, "rocker");
assert(m.subsystem.bodies{2}.frames{end}.name, "CS2");
assert(class(bodies{2}), "tavex.Body");
assert(bodies{2} == m.subsystem.bodies{2});
tail = bodies(2:3);
assert(class(tail), "tavex.List");
assert(numel(tail), 2);
assert(tail{1}.name, "coupler");
assert(numel(bodies([true false true])), 2);
assert(isempty(bodies([])));
c = cell(bodies);
assert(iscell(c) && isequal(size(c), [1 3]) && c{3} == bodies{3});
assert(cellfun(@(b) b.name, bodies, "UniformOutput", false), {"crank", "coupler", "rocker"});
assert(cellfun(@(b, k) b.mass * k, bodies, {1, 2, 3}), [0.12, 0.62, 0.66], 1e-12);

% Octave gives one value from one {} index: several are refused with what to use instead.
several = ["LIST{...} gives one object here, and this index chooses 3 (Octave cannot give " ...
           "several from one index); use LIST(...) for a shorter list or cell(LIST) for a cell array"];
expect_error("x = [s.bodies{:}]", several);
expect_error("x = {bodies{:}}", several);
expect_error("bodies{4}", "index (4): out of bound; the list has 3 element(s)");
expect_error("bodies{0}", "index (0.000000): positions in a list are whole numbers from 1");
expect_error("bodies{1, 2, 3}", "a tavex.List is indexed with one index, as a 1 x n cell array");
expect_error("bodies.mass", ['a tavex.List has no fields: LIST{i} is an element, ' ...
                             'tavex.get_all(LIST, "mass") the property of every element']);

% A list read before a change keeps what it had; reading again (also by another object of
% the same model object) gives the change.
added = s.add_bodies();
assert(numel(bodies), 3);
assert(numel(s.bodies), 4);
assert(m.subsystem.bodies{end} == added);
again = m.subsystem;
again.add_bodies();
assert(numel(s.bodies), 5);
s.bodies = {bodies{1}};
assert(numel(m.subsystem.bodies), 1);
s.bodies = bodies;
assert(numel(s.bodies), 3);

% Into an element: changed in place, nothing copied.
first = s.bodies{1};
s.bodies{1}.mass = 9;
m.subsystem.bodies{1}.frames{1}.position(2) = 4;
assert(first.mass, 9);
assert(first.frames{1}.position, [0 4 0]);
assert(s.bodies{1} == first);

% Setting a list stores copies: nb is not in the model, and a later change of it stays out.
% The elements stored are what tavex.set_all gives back; add_ appends the model's own.
nb = tavex.Body();
nb.name = "extra";
s.bodies{end + 1} = nb;
nb.mass = 77;
assert(numel(s.bodies), 4);
assert(s.bodies{end}.name, "extra");
assert(s.bodies{end}.mass, 0);
assert(s.bodies{end} ~= nb);
side = tavex.JointSide();
stored = tavex.set_all(s.joints{1}, "base", side);
assert(stored == s.joints{1}.base && stored ~= side);
nb = s.add_bodies();
nb.mass = 77;
assert(m.subsystem.bodies{end}.mass, 77);
expect_error("s.bodies(1) = nb", ["LIST(i) = [] removes elements; LIST{i} = OBJECT sets " ...
                                  "one (a copy is stored when the list is set)"]);

% One property of every element at once, in each shape.
s = m.subsystem;
s.bodies(end) = [];
assert(numel(s.bodies), 4);
masses = tavex.get_all(s.bodies, "mass");
assert(size(masses), [4 1]);
tavex.set_all(s.bodies, "mass", [1 2 3 4]);
assert(tavex.get_all(s.bodies, "mass"), [1; 2; 3; 4]);
assert(s.bodies{3}.mass, 3);
tavex.set_all(s.bodies, "mass", 2.5);
assert(tavex.get_all(s.bodies, "mass"), 2.5 * ones(4, 1));
frames = s.bodies{2}.frames;
tavex.set_all(frames, "position", [1 2 3; 4 5 6]);
assert(frames{2}.position, [4 5 6]);
assert(tavex.get_all(frames, "position"), [1 2 3; 4 5 6]);
tavex.set_all(frames, "position", [7 8 9]);
assert(tavex.get_all(frames, "position"), [7 8 9; 7 8 9]);
inertia = cat(3, magic(3), eye(3), 2 * eye(3), zeros(3));
tavex.set_all(s.bodies, "inertia", inertia);
assert(tavex.get_all(s.bodies, "inertia"), inertia);
assert(s.bodies{1}.inertia, magic(3));
tavex.set_all(s.bodies, "name", {"a", "b", "c", "d"});
assert(tavex.get_all(s.bodies, "name"), {"a"; "b"; "c"; "d"});
tavex.set_all(s.bodies, "massUnits", "kg");
assert(tavex.get_all({s.bodies{1}, s.bodies{4}}, "massUnits"), {"kg"; "kg"});
assert(tavex.get_all(s.bodies{1}, "mass"), 2.5);
lists = tavex.get_all(s.bodies, "frames");
assert(class(lists{2}), "tavex.List");
assert(size(tavex.get_all(tavex.Body().frames, "position")), [0 1]);

% Refused before anything is set.
wrong = {
  'tavex.set_all(s.bodies, "mass", [1 2 3])',          "a value of double 1x3 fits neither one object nor 4 objects of 1x1 values"
  'tavex.set_all(s.bodies, "mass", [1 2 3 4] * 1i)',   "tavex takes real numbers only, not complex ones (got complex double 1x4)"
  'tavex.set_all(s.bodies, "name", {"a", "b"})',       "a cell array of 2 values for 4 objects"
  'tavex.set_all(frames, "position", ones(3, 3))',     "a value of double 3x3 fits neither one object nor 2 objects of 1x3 values"
  'tavex.set_all(s.bodies, "mass", "heavy")',          "element 1 of 4: property 'mass' of class 'Body' expects a real 1x1 double matrix, got a text (got char 1x5)"
};
for i = 1:rows(wrong)
  expect_error(wrong{i, :});
end
assert(tavex.get_all(s.bodies, "mass"), 2.5 * ones(4, 1));
assert(tavex.get_all(s.bodies, "name"), {"a"; "b"; "c"; "d"});
