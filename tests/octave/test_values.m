% Every kind of value in both directions, the shapes the host refuses, and assignments
% into values read on the way.
m = tavex.parse(fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "fourbar.xml"));
s = m.subsystem;
b = s.bodies{1};
f = b.frames{2};

% Reals: 1 x 1 double matrices.
assert(b.mass, 0.12);
b.mass = -3.25e-7;
assert(b.mass, -3.25e-7);
assert(class(b.mass), "double");
% A refusal keeps the host's message and adds what it was given.
for bad = {{"[1 2]", "a 1x2 matrix (got double 1x2)"}, {"[]", "a 0x0 matrix (got double 0x0)"}, ...
           {'"1"', "a text (got char 1x1)"}, ...
           {"int32(1)", "a 1x1 matrix of a class other than double (got int32 1x1)"}, ...
           {"{f}", "a list of 1 handles (got cell 1x1)"}, {"b.frames", "a list of 2 handles (got tavex.List 1x2)"}}
  expect_error(["b.mass = " bad{1}{1}], ...
               ["property 'mass' of class 'Body' expects a real 1x1 double matrix, got " bad{1}{2}]);
end
assert(b.mass, -3.25e-7);

% Texts: char row vectors, the empty text included.
assert(b.name, "crank");
b.name = "crank 2 ÄÖ";
assert(b.name, "crank 2 ÄÖ");
b.name = "";
assert(isempty(b.name) && ischar(b.name));
b.name = 'single quoted';
assert(b.name, "single quoted");
expect_error("b.name = 5", "property 'name' of class 'Body' expects a text, got a 1x1 matrix (got double 1x1)");
expect_error('b.name = ["ab"; "cd"]', "a text must be a char row vector, not a 2x2 char array (got char 2x2)");
expect_error('b.name = ["a" char(0) "b"]', ...
             "property 'name' of class 'Body' expects a text without NUL characters (got char 1x3)");
assert(b.name, "single quoted");

% 3-vectors: a row or a column of three in, a 1 x 3 row out.
assert(f.position, [0.1 0 0]);
f.position = [1; 2; 3];
assert(f.position, [1 2 3]);
f.position = [4 5 6];
assert(f.position, [4 5 6]);
for bad = {{"[1 2 3 4]", "double 1x4"}, {"[1 2]", "double 1x2"}, {"ones(3)", "double 3x3"}, ...
           {"single([1 2 3])", "single 1x3"}, {"int32([1 2 3])", "int32 1x3"}}
  expect_error(["f.position = " bad{1}{1}], ...
               ["Parameter must be double array of length 3. (got " bad{1}{2} ")"]);
end
assert(f.position, [4 5 6]);

% 3 x 3 matrices: in Octave's order, both ways.
f.orientation = magic(3);
assert(f.orientation, magic(3));
b.inertia = [1 4 7; 2 5 8; 3 6 9];
assert(b.inertia(:, 1), [1; 2; 3]);
assert(b.inertia(1, :), [1 4 7]);
for bad = {{"ones(9, 1)", "double 9x1"}, {"ones(3, 2)", "double 3x2"}, {"1", "double 1x1"}, ...
           {"int32(eye(3))", "int32 3x3"}, {"single(eye(3))", "single 3x3"}, {"true(3)", "logical 3x3"}}
  expect_error(["b.inertia = " bad{1}{1}], ...
               ["Parameter must be an 3x3 double matrix. (got " bad{1}{2} ")"]);
end
assert(b.inertia, [1 4 7; 2 5 8; 3 6 9]);
expect_error("b.inertia = ones(3, 3, 2)", ...
             "the host takes 2-D matrices, not a 3x3x2 array (got double 3x3x2)");
expect_error("b.inertia = struct()", ...
             "the host has no kind of value for a value of class 'struct' (got struct 1x1)");

% Complex values are refused whatever their shape (the host would keep the real parts
% only), also with imaginary parts of zero, and nothing changes.
complex_cases = {
  "b.mass = 1i",                       "complex double 1x1"
  "b.mass = complex(2, 0)",            "complex double 1x1"
  "b.inertia = eye(3) * 1i",           "complex double 3x3"
  "b.inertia = single(eye(3)) * 1i",   "complex single 3x3"
  "f.position = [1+1i 2 3]",           "complex double 1x3"
  "f.position = [1; 2; 3i]",           "complex double 3x1"
  "f.position = sparse([1i 0 0])",     "sparse complex double 1x3"
  "f.position(2) = 1i",                "complex double 1x3"
};
for i = 1:rows(complex_cases)
  expect_error(complex_cases{i, 1}, sprintf( ...
               "tavex takes real numbers only, not complex ones (got %s)", complex_cases{i, 2}));
end
assert(b.mass, -3.25e-7);
assert(b.inertia, [1 4 7; 2 5 8; 3 6 9]);

% Changing part of a value read on the way sets the whole value back.
b.inertia(2, 2) = 50;
assert(b.inertia, [1 4 7; 2 50 8; 3 6 9]);
f.position(3) = -1;
assert(f.position, [4 5 -1]);
b.name(1) = "S";
assert(b.name, "Single quoted");

% Objects: wrappers of the handle; setting one stores a copy; no object is [].
assert(class(s), "tavex.Subsystem");
other = tavex.Subsystem();
other.name = "replacement";
m.subsystem = other;
assert(m.subsystem.name, "replacement");
assert(m.subsystem ~= other);
other.name = "changed later";
assert(m.subsystem.name, "replacement");
side = tavex.JointSide();
assert(isempty(side.connection) && isnumeric(side.connection));
side.connection = f;
assert(side.connection == f);
expect_error("side.connection = []", ...
             "property 'connection' of class 'JointSide' expects a handle of class 'Connectable', got an empty handle (got double 0x0)");
expect_error("side.connection = s", ...
             "property 'connection' of class 'JointSide' expects a handle of class 'Connectable', got a handle of class 'Subsystem' (got tavex.Subsystem)");
assert(side.connection == f);

% Lists: tavex.List objects; setting one stores copies, in order.
frames = b.frames;
assert(class(frames), "tavex.List");
assert(size(frames), [1 2]);
assert(cellfun(@class, frames, "UniformOutput", false), {"tavex.Frame", "tavex.Frame"});
names = cellfun(@(x) x.name, frames, "UniformOutput", false);
b.frames = {frames{2}, frames{1}, frames{2}};
assert(cellfun(@(x) x.name, b.frames, "UniformOutput", false), names([2 1 2]));
assert(b.frames{1} ~= frames{2});
b.frames = {};
assert(isempty(b.frames) && numel(b.frames) == 0);
b.frames = frames;
b.frames = [];
assert(isempty(b.frames));
b.frames{1} = f;
assert(numel(b.frames), 1);
expect_error("b.frames = {f, 1}", ...
             "element 2 of the cell array is not a tavex object but a value of class 'double' (got cell 1x2)");
expect_error("b.frames = {f, s}", ...
             "property 'frames' of class 'Body' element 2 expects a handle of class 'Frame', got a handle of class 'Subsystem' (got cell 1x2)");
expect_error("b.frames = f", ...
             "property 'frames' of class 'Body' expects a list of handles of class 'Frame', got a handle of class 'Frame' (got tavex.Frame)");
assert(numel(b.frames), 1);

% Into one object of a list: changed in place, the list left as it is.
s = m.subsystem;
first = s.add_bodies();
s.bodies{1}.name = "renamed in place";
assert(first.name, "renamed in place");
assert(s.bodies{1} == first);
s.bodies{end}.frames = {f};
assert(numel(first.frames), 1);

% Methods: "add_" methods give the new object; arguments and results of other methods.
g = b.add_frames();
assert(class(g), "tavex.Frame");
assert(b.frames{end} == g);
h = add_frames(b);
assert(numel(b.frames), 3);
x = tavex.xml();
tavex.emit(b, "body.xml");
r = x.parse("body.xml");
assert(class(r), "tavex.Body");
assert(r.name, "Single quoted");
assert(isempty(x.parse("missing.xml")));
