% Taking elements out of a model's list (L(i) = [], tavex.remove) keeps every connection to
% the elements that stay, as the tool's remove does; a connection into what goes is refused
% unless forced. The model: the four-bar linkage with two bodies no joint connects to, one
% between crank and coupler and one at the end of the list.
file = fullfile(getenv("TAVEX_SOURCE_DIR"), "tests", "fixtures", "spare_bodies.xml");

function c = connections(m)
  % Each joint side's connection as "joint.side -> body/frame" by names.
  s = m.subsystem;
  c = {};
  for j = 1:numel(s.joints)
    joint = s.joints{j};
    for side = {"base", "follower"}
      target = joint.(side{1}).connection;
      where = "nothing";
      holders = [cell(s.bodies), cell(s.grounds)];
      for h = 1:numel(holders)
        if isa(holders{h}, "tavex.Ground")
          frames = {holders{h}.frame};
        else
          frames = cell(holders{h}.frames);
        end
        for f = 1:numel(frames)
          if !isempty(target) && frames{f} == target
            where = [holders{h}.name "/" frames{f}.name];
          end
        end
      end
      c{end + 1} = sprintf("%s.%s -> %s", joint.name, side{1}, where);
    end
  end
end

function names = body_names(m)
  names = cellfun(@(b) b.name, cell(m.subsystem.bodies), "UniformOutput", false);
end

% The middle and the end, by position and by name, written in place or through a variable.
for how = {"middle", "by_name", "end", "variable"}
  m = tavex.parse(file);
  before = connections(m);
  assert(!any(strcmp(before, "nothing")) && numel(before) == 8);
  switch how{1}
    case "middle"
      m.subsystem.bodies(2) = [];
    case "by_name"
      m.subsystem.bodies("spare") = [];
    case "end"
      m.subsystem.bodies(5) = [];  % the last
    case "variable"
      s = m.subsystem;
      L = s.bodies;
      L([2 5]) = [];
      s.bodies = L;
  end
  names = body_names(m);
  assert(names(1), {"crank"});
  assert(numel(names), 4 - strcmp(how{1}, "variable"), how{1});
  assert(connections(m), before, how{1});
end

% A connection into what goes: refused, naming the sides, and nothing changes.
m = tavex.parse(file);
before = connections(m);
try
  m.subsystem.bodies("coupler") = [];
  error("the removal was not refused");
catch err
  assert(strfind(err.message, "2 joint sides connect"));
  assert(strfind(err.message, 'subsystem.joints["crank_coupler"].follower'));
  assert(strfind(err.message, 'subsystem.joints["coupler_rocker"].base'));
end
assert(numel(m.subsystem.bodies), 5);
assert(connections(m), before);

% Forced: those sides are left unconnected, every other stays.
m.subsystem.bodies = tavex.remove(m.subsystem.bodies, 3, "force");
after = connections(m);
cut = {"crank_coupler.follower -> nothing", "coupler_rocker.base -> nothing"};
assert(all(ismember(cut, after)));
assert(setdiff(after, cut), setdiff(before, {"crank_coupler.follower -> coupler/CS1", ...
                                              "coupler_rocker.base -> coupler/CS2"}));
tavex.emit(m, "out.xml");
assert(connections(tavex.parse("out.xml")), after);
