function octave_front_end(sizes, frames_added, samples)
  % octave_front_end(SIZES, FRAMES_ADDED, SAMPLES) measures the Octave front end on models of
  % SIZES bodies (default [1500 15000]), reading SAMPLES bodies spread over each list (default
  % 400), and FRAMES_ADDED add_frames calls (default 100000), each beside a plain Octave peer
  % measured in the same run, and prints one line per figure. Run with the front end on the
  % path (bench/octave.sh does).
  if nargin < 1
    sizes = [1500 15000];
  end
  if nargin < 2
    frames_added = 100000;
  end
  if nargin < 3
    samples = 400;
  end
  printf("Octave front end (Octave %s)\n", OCTAVE_VERSION);

  % One property read against one struct field read.
  b = tavex.Body();
  b.mass = 2.5;
  f = b.add_frames();
  f.position = [1 2 3];
  st = struct("mass", 2.5);
  n = 20000;
  t_struct = per_call(@() loop_struct(st, n), n);
  t_real = per_call(@() loop_mass(b, n), n);
  t_vector = per_call(@() loop_position(f, n), n);
  printf("  struct field read           %8.2f us\n", t_struct);
  printf("  real property read          %8.2f us  (%.1f x the struct field)\n", ...
         t_real, t_real / t_struct);
  printf("  3-vector property read      %8.2f us  (%.1f x the struct field)\n", ...
         t_vector, t_vector / t_struct);

  % Element access through the full path against a list held in a variable.
  for count = sizes
    m = model_of(count);
    picks = unique(round(linspace(1, count, min(count, samples))));
    bodies = m.subsystem.bodies;
    t_held = per_call(@() held_loop(bodies, picks), numel(picks));
    t_path = per_call(@() path_loop(m, picks), numel(picks));
    printf("  %6d bodies: bodies{i}.mass %8.2f us, m.subsystem.bodies{i}.mass %8.2f us  (%.2f x)\n", ...
           count, t_held, t_path, t_path / t_held);
    if count == sizes(1) && bulk_calls()
      t_loop = per_call(@() held_loop(bodies, 1:count), 1);
      t_bulk = per_call(@() tavex.get_all(bodies, "mass"), 1);
      masses = (1:count)';
      t_set_loop = per_call(@() set_loop(bodies, masses), 1);
      t_set_bulk = per_call(@() tavex.set_all(bodies, "mass", masses), 1);
      printf("  %6d bodies: masses by loop %8.2f ms, tavex.get_all %8.3f ms  (%.0f x faster)\n", ...
             count, 1e-3 * t_loop, 1e-3 * t_bulk, t_loop / t_bulk);
      printf("  %6d bodies: set by loop    %8.2f ms, tavex.set_all %8.3f ms  (%.0f x faster)\n", ...
             count, 1e-3 * t_set_loop, 1e-3 * t_set_bulk, t_set_loop / t_set_bulk);
    end
    clear m bodies
  end

  % Appending frames against appending structs to a cell array.
  body = tavex.Body();
  tic;
  for i = 1:frames_added
    body.add_frames();
  end
  t_add = toc;
  tic;
  c = {};
  for i = 1:frames_added
    c{end + 1} = struct("name", "", "position", [0 0 0]);
  end
  t_cell = toc;
  printf("  %d add_frames %8.2f s; %d structs appended to a cell array %8.2f s  (%.1f x)\n", ...
         frames_added, t_add, frames_added, t_cell, t_add / t_cell);
  tic;
  x = body.frames{end}.name;
  t_first = toc;
  t_again = per_call(@() last_frame_name(body, 100), 100);
  printf("  body.frames{end}.name at %d frames: %.2f ms the first time, %.2f us again\n", ...
         frames_added, 1e3 * t_first, t_again);
end

function m = model_of(count)
  m = tavex.KinovarXMLFile();
  s = m.subsystem;
  for i = 1:count
    nb = s.add_bodies();
    nb.mass = i;
  end
end

function us = per_call(run, calls)
  % Microseconds per call: the best of three timed runs.
  best = Inf;
  for round = 1:3
    tic;
    run();
    best = min(best, toc);
  end
  us = 1e6 * best / calls;
end

function loop_struct(st, n)
  for i = 1:n
    x = st.mass;
  end
end

function loop_mass(b, n)
  for i = 1:n
    x = b.mass;
  end
end

function loop_position(f, n)
  for i = 1:n
    x = f.position;
  end
end

function held_loop(bodies, picks)
  for i = picks
    x = bodies{i}.mass;
  end
end

function path_loop(m, picks)
  for i = picks
    x = m.subsystem.bodies{i}.mass;
  end
end

function last_frame_name(body, n)
  for i = 1:n
    x = body.frames{end}.name;
  end
end

function set_loop(bodies, masses)
  for i = 1:numel(masses)
    b = bodies{i};
    b.mass = masses(i);
  end
end

function yes = bulk_calls()
  % True when the front end has tavex.get_all (earlier ones had none).
  yes = !isempty(which("tavex.get_all"));
end
