% tavex.save_model and tavex.load_model keep a model whole: the document as emit writes it,
% with the values it does not hold in one-line comments after its first line.
if (exist("linked.xml", "file")) unlink("linked.xml"); end  % from an earlier run in this folder
m = tavex.parse(fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "fourbar.xml"));
b = m.subsystem.bodies{1};
b.tag = 2.5;
b.handle.h = -1e-5;
b.handle.name = sprintf("a-->b\nc %%41 \xc3\xa9 \"q\" <&>");
b.mass = 0.123456789012345;
f = b.frames{2};
f.port.h = 7;
f.position = [1/3 -0 1e300];
m.subsystem.tag = NaN;
tavex.save_model(m, "saved.xml");

% The file: emit's document with the block after the XML declaration.
text = fileread("saved.xml");
lines = strsplit(text, "\n");
assert(lines{1}, '<?xml version="1.0"?>');
assert(lines{2}, "<!-- tavex-save 1 -->");
block = lines(3:1 + find(!strncmp(lines(3:end), "<!--", 4), 1));
% Exactly the values the document does not give back, in the walk's order (depth first,
% each owned object where its property stands), so that front ends write the same bytes.
assert(block', {"<!-- tavex-host subsystem.tag=nan -->"
                "<!-- tavex-host subsystem.bodies[0].tag=2.5 -->"
                "<!-- tavex-host subsystem.bodies[0].handle.name=\"a%2D%2D%3Eb%0Ac %2541 %C3%A9 \"q\" %3C%26%3E\" -->"
                "<!-- tavex-host subsystem.bodies[0].handle.h=%2D1e%2D05 -->"
                "<!-- tavex-host subsystem.bodies[0].mass=0.123456789012345 -->"
                "<!-- tavex-host subsystem.bodies[0].frames[1].port.h=7 -->"
                "<!-- tavex-host subsystem.bodies[0].frames[1].position=0.3333333333333333, %2D0, 1e+300 -->"});
% None can end its comment early.
for line = block
  assert(all(line{1} >= 32 & line{1} <= 126));
  assert(isempty(strfind(line{1}(5:end - 3), "--")) && isempty(strfind(line{1}(1:end - 1), ">")));
end
tavex.emit(m, "emitted.xml");
assert(strjoin(lines([1, 3 + numel(block):end]), "\n"), fileread("emitted.xml"));

% The module reads it as the plain document; load_model gives everything back.
plain = tavex.parse("saved.xml");
assert(plain.subsystem.bodies{1}.tag, 0);
assert(plain.subsystem.bodies{1}.mass, 0.123457);
back = tavex.load_model("saved.xml");
c = back.subsystem.bodies{1};
assert(c.tag, 2.5);
assert(c.handle.h, -1e-5);
assert(c.handle.name, b.handle.name);
assert(c.mass, b.mass);
assert(c.frames{2}.port.h, 7);
assert(c.frames{2}.position, [1/3 0 1e300]);
assert(1 / c.frames{2}.position(2), -Inf);
assert(isnan(back.subsystem.tag));
assert(back.subsystem.joints{1}.follower.connection == back.subsystem.bodies{1}.frames{1});
assert(numel(back.subsystem.joints), numel(m.subsystem.joints));

% Any object saves and loads, by paths from itself; a plain document loads as it reads.
tavex.save_model(f, "frame.xml");
assert(any(strcmp(strsplit(fileread("frame.xml"), "\n"), "<!-- tavex-host port.h=7 -->")));
g = tavex.load_model("frame.xml");
assert(class(g), "tavex.Frame");
assert(g.port.h, 7);
assert(class(tavex.load_model("emitted.xml")), "tavex.KinovarXMLFile");

% A reference out of the saved object cannot be kept: a warning names it.
said = evalc('tavex.save_model(m.subsystem.joints{1}, "joint.xml")');
assert(!isempty(strfind(said, ['tavex.save_model: "joint.xml": follower.connection refers to ' ...
                               'Frame "CS1", which is not part of the saved model'])), said);

% Entries that cannot be set are passed over with a warning; the others are set. A newer
% format's entries are not set at all.
fid = fopen("edited.xml", "w");
fputs(fid, ["<?xml version=\"1.0\"?>\n<!-- tavex-save 1 -->\n" ...
            "<!-- tavex-host subsystem.bodies[7].tag=1 -->\n" ...
            "<!-- tavex-host subsystem.nothing=1 -->\n" ...
            "<!-- a comment of someone else -->\n" ...
            "<!-- tavex-host subsystem.bodies[1].mass=\"heavy\" -->\n" ...
            "<!-- tavex-host subsystem.bodies[1].tag=%2D4 -->\n" ...
            "<!-- tavex-host subsystem.bodies[1].volume=%2D1e999 -->\n" ...
            "<!-- tavex-host subsystem.bodies[1].frames[0].position=INF, NaN, 1e%2D999 -->\n" ...
            substr(fileread("emitted.xml"), 23)]);
fclose(fid);
lastwarn("");
e = tavex.load_model("edited.xml");
[message, id] = lastwarn();
assert(id, "tavex:load");
assert(e.subsystem.bodies{2}.tag, -4);
assert(e.subsystem.bodies{2}.volume, -Inf);
assert(e.subsystem.bodies{2}.frames{1}.position, [Inf NaN 0]);
said = 'tavex.load_model: "edited.xml": the saved value subsystem.bodies[1].mass="heavy" is not set: ';
assert(strncmp(message, said, numel(said)), message);
fid = fopen("newer.xml", "w");
fputs(fid, strrep(fileread("saved.xml"), "<!-- tavex-save 1 -->", "<!-- tavex-save 2 -->"));
fclose(fid);
warning("off", "tavex:load");
newer = tavex.load_model("newer.xml");
assert(newer.subsystem.bodies{1}.tag, 0);
warning("on", "tavex:load");

% An existing file is replaced only when complete, keeping its mode; one with other hard
% links is refused. A file that gives no model loads as [] with the reason.
system("chmod 640 saved.xml");
tavex.save_model(b, "saved.xml");
[~, mode] = system("stat -c %a saved.xml");
assert(strtrim(mode), "640");
assert(class(tavex.load_model("saved.xml")), "tavex.Body");
system("ln saved.xml linked.xml");
expect_error('tavex.save_model(m, "saved.xml")', ...
             'cannot write "saved.xml": it has 1 other name (a hard link), which would keep the old text');
assert(class(tavex.parse("linked.xml")), "tavex.Body");
% Forced, the name saved to has the new text and the other name keeps the old.
tavex.save_model(m, "saved.xml", "force");
assert(class(tavex.parse("saved.xml")), "tavex.KinovarXMLFile");
assert(class(tavex.parse("linked.xml")), "tavex.Body");
expect_error('tavex.save_model(m, "no/such/folder/x.xml")', ...
             'cannot write "no/such/folder/x.xml": No such file or directory');
assert(isempty(glob(".tavex*")));
warning("off", "tavex:parse");
[r, why] = tavex.load_model("missing.xml");
warning("on", "tavex:parse");
assert(isempty(r) && strcmp(why, "no such file"));
