% Each wrapper holds one host reference and gives it back when Octave deletes it; a loop of
% parse, edit and clear frees every handle and every model object.
file = fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "fourbar.xml");
__tavex__("module");  % loads the module; its "xml" instance keeps one handle for good
counts = @() [__tavex__("live_handles"), __tavex__("held"), __tavex__("live_objects"), ...
              __tavex__("live_arrays")];
base = counts();
assert(base(2), 0);

% The same model object read twice gives wrappers of the same handle.
m = tavex.parse(file);
s1 = m.subsystem;
s2 = m.subsystem;
assert(s1 == s2);
assert(!(s1 ~= s2));
assert(m.subsystem.bodies{1} == m.subsystem.bodies{1});
assert(m.subsystem.bodies{1} ~= m.subsystem.bodies{2});
assert(!(m == 1) && !(m == []));
assert(__tavex__("held"), 3);

% A wrapper of an inner object keeps it alive and usable after the root is let go.
f = m.subsystem.bodies{2}.frames{1};
clear m s1 s2
assert(f.name, "CS1");
f.position = [1 2 3];
assert(f.position, [1 2 3]);
clear f
assert(counts(), base);

% Reassigning and clearing a cell of wrappers let references go; a list read holds one
% reference, whatever its length, and its elements get theirs only when reached.
x = tavex.Body();
held = __tavex__("held");
x = tavex.Body();
assert(__tavex__("held"), held);
list = x.add_frames();
list = {x.add_frames(), x.add_frames(), x};
assert(__tavex__("held"), held + 2);  % x is in the cell as itself
clear list
assert(__tavex__("held"), held);
y = x;                % the same Octave handle object: no new reference
assert(__tavex__("held"), held);
frames = x.frames;
assert(__tavex__("held"), held + 1);
f = frames{2};
assert(__tavex__("held"), held + 2);
clear x y frames
assert(f.name, "");   % the element keeps its model alive
clear f
assert(counts(), base);

% Parse, edit and clear in a loop: nothing stays behind.
for round = 1:25
  m = tavex.parse(file);
  b = m.subsystem.bodies{mod(round, 3) + 1};
  b.mass = round;
  b.inertia = eye(3) * round;
  f = b.add_frames();
  f.name = sprintf("f%d", round);
  m.subsystem.joints{1}.base.connection = f;
  copy = tavex.Subsystem();
  copy.bodies = m.subsystem.bodies;
  tavex.emit(m, "loop.xml");
  disp_text = evalc("disp(m); disp(b)");
  clear m b f copy disp_text
  assert(isequal(counts(), base), "round %d: %s, not %s", round, mat2str(counts()), mat2str(base));
end

% A failed call leaves nothing behind either.
b = tavex.Body();
try
  b.inertia = ones(2);
catch
end
try
  b.frames = {b};
catch
end
clear b
assert(counts(), base);

% Wrappers still alive when Octave exits are let go without a fuss.
kept = tavex.parse(file);
kept_bodies = kept.subsystem.bodies;
