% A script run with its output sent to a file that emits to /dev/stdout: what it printed
% before and after the document stays around it, whether the file was opened to be
% written anew (">") or appended to (">>").
model = fullfile(getenv("TAVEX_SOURCE_DIR"), "examples", "minimal.xml");
fid = fopen("emit_script.m", "w");
fprintf(fid, "disp('before');\nfflush(stdout);\n");
fprintf(fid, "tavex.emit(tavex.parse('%s'), '/dev/stdout');\n", model);
fprintf(fid, "disp('after');\n");
fclose(fid);

octave = fullfile(OCTAVE_HOME(), "bin", "octave-cli");
if (! exist(octave, "file"))
  octave = "octave-cli";
end
front_end = fileparts(which("__tavex__"));
run = sprintf('"%s" --no-history --norc --quiet --path "%s" --eval emit_script', octave, front_end);
document = fileread(model);

fid = fopen("run.log", "w");
fprintf(fid, "HEADER\n");
fclose(fid);
assert(system([run " >> run.log"]), 0);
assert(fileread("run.log"), ["HEADER\nbefore\n" document "after\n"]);

assert(system([run " > run.log"]), 0);
assert(fileread("run.log"), ["before\n" document "after\n"]);
