// tavex graph: the model as a Graphviz graph, as DOT text, drawn by Graphviz's dot, or as an
// interactive page around dot's drawing.
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/path_finder.hpp"
#include "tools/command.hpp"
#include "tools/document.hpp"
#include "tools/failure.hpp"
#include "tools/graph/graph_dot.hpp"
#include "tools/graph/graph_page.hpp"
#include "tools/graph/mechanism.hpp"
#include "tools/graph/program.hpp"
#include "tools/output.hpp"
#include "tools/output_file.hpp"

namespace tavex::tool {

using vornel::Ref;

namespace {

// Gives what follows the last dot of the last path component, in the case it was written.
// "out/model.svg" gives "svg"; in "a.b/model" the dot at 1 lies before the slash at 3, so the
// result is empty. A name ending in a dot also gives an empty result, which run_graph refuses.
std::string extension_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// Where a user of this platform gets Graphviz.
#if defined(_WIN32)
constexpr const char* where_to_get_graphviz =
    "install Graphviz from https://graphviz.org/download/ and add its bin folder to PATH";
#elif defined(__APPLE__)
// One of the three definitions is compiled, and drawing sets it in parentheses in the middle of a
// sentence, so the text has no capital and no full stop.
constexpr const char* where_to_get_graphviz = "install Graphviz: brew install graphviz";
#else
constexpr const char* where_to_get_graphviz =
    "install the package 'graphviz': apt install graphviz on Debian and Ubuntu, dnf install "
    "graphviz on Fedora";
#endif

// The drawing dot makes of the graph, taken from its standard output: dot says nothing of a
// drawing it could not write, so the tool writes it. A bitmap too large for dot's renderer
// is shrunk by dot until its text cannot be read, with no more than a message: that is a
// failure here.
std::string drawing(const std::string& dot_text, const std::string& output,
                    const std::string& format) {
  // With no file among its arguments dot reads the graph from standard input, so the DOT text
  // needs no temporary file. The format becomes part of the -T argument, "svg" giving "-Tsvg".
  const program_result result = run_program({"dot", "-T" + format}, dot_text);
  // Tested before the status and the output, which say nothing about the drawing when the program
  // never ran.
  if (!result.found) {
    throw failure("cannot draw " + output + ": Graphviz's 'dot' program was not found (" +
                  where_to_get_graphviz + "), or write DOT text with -o FILE.dot");
  }
  // Trailing line ends and a leading "dot: " are cut so that the message fits inside the
  // parentheses of the failure below, which puts its own "dot: " in front. Only a prefix at the
  // very start is removed; later lines keep theirs.
  std::string said = result.errors;
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  if (said.rfind("dot: ", 0) == 0) said.erase(0, 5);
  // Has to come before the status test, because dot can shrink a picture and still exit with 0.
  // Either phrase in the messages is enough.
  if (said.find("too large") != std::string::npos || said.find("Scaling") != std::string::npos) {
    throw failure("cannot draw " + output + ": the picture is too large for a bitmap (dot: " +
                  said + "); draw it as .svg, .pdf or .html, or try another --layout");
  }
  // What else dot said is passed on whether or not it succeeded, so its reason stands above the
  // failure below. The text goes through "%s", as a percent sign in it would otherwise be read as
  // a format.
  if (!said.empty()) std::fprintf(stderr, "%s\n", said.c_str());
  // A positive status is reported as the exit status, 1 as "with exit status 1"; a negative one as
  // the end by a signal.
  if (result.status != 0) {
    throw failure("cannot draw " + output + ": dot failed" +
                  (result.status > 0 ? " with exit status " + std::to_string(result.status)
                                     : std::string(" (ended by a signal)")));
  }
  // An exit status of 0 does not prove that there is a drawing, so an empty output is a failure
  // too and no empty file gets written.
  if (result.output.empty()) throw failure("cannot draw " + output + ": dot gave no drawing");
  return result.output;
}

// The extension of the output chooses the form of the result, and both it and the layout are
// checked before the model is read. The DOT text is made in each case; what differs is whether it
// is written as it is, drawn by dot, or drawn and then wrapped in a page.
int run_graph(const arguments& args) {
  if (args.operands().size() != 1) throw usage_error("graph takes one FILE");
  const std::string output = args.value_or("output", "-");
  // Standard output is given the extension "dot", so it passes the check below and gets DOT text
  // without a program being run.
  const std::string extension = output == "-" ? "dot" : extension_of(output);
  if (extension != "dot" && extension != "gv" && extension != "svg" && extension != "png" &&
      extension != "pdf" && extension != "html") {
    throw usage_error("-o " + output +
                      ": the name must end in .dot, .gv, .svg, .png, .pdf or .html");
  }
  dot_options options;
  const std::string layout = args.value_or("layout", "auto");
  if (const auto chosen = layout_named(layout)) {
    options.layout = *chosen;
  } else {
    throw usage_error("--layout " + layout + ": LAYOUT is auto, tree, radial or spring");
  }
  // Must be set before dot_text reads the options. Only the page, which joins the drawing with the
  // model's properties, asks for ids.
  options.ids = extension == "html";
  const input_file input(args.operands()[0]);
  const Ref root = read_document(input);
  const mechanism model(root);
  const std::string text = dot_text(model, options);
  // Returns before output_file is made, so --force has no effect on standard output.
  if (output == "-") {
    write_data(text);
    return exit_success;
  }
  std::string bytes;
  if (extension == "dot" || extension == "gv") {
    bytes = text;
  } else if (extension == "html") {
    path_finder paths(root);
    // dot knows no page format of this kind, so it is asked for "svg"; the output's name goes
    // along only for the failure messages.
    bytes = graph_page(model, paths, drawing(text, output, "svg"), input.shown_name());
  } else {
    bytes = drawing(text, output, extension);
  }
  // Opened only when the bytes are complete: a missing dot or a picture too large throws earlier
  // and leaves an existing output untouched. The commit has to follow the write.
  output_file file(output, args.has("force"));
  file.write(bytes);
  file.commit();
  return exit_success;
}

// run_graph asks for these by their long names, so renaming one here means changing the matching
// value_or or has call. A 0 in the second place means that there is no short letter, and the
// number after it says how many values the option takes.
const option_info graph_options[] = {
    {"output", 'o', 1, "OUT",
     "write to OUT: DOT text for .dot or .gv, a drawing for .svg, .png or .pdf, an "
     "interactive page for .html (default: DOT on standard output)"},
    {"layout", 0, 1, "LAYOUT", "auto (the default), tree, radial or spring"},
    {"force", 'f', 0, "", "replace an OUT that is read-only or has other names (hard links)"},
};

}  // namespace

// The fields are filled by position: name, summary, usage, help, options and the function to run.
// The limit of 16 bodies and the list of layouts in the help repeat what the graph code does and
// have to change with it.
const command graph_command = {
    "graph",
    "draw the model as a Graphviz graph",
    "tavex graph FILE [-o OUT.dot|OUT.svg|OUT.png|OUT.pdf|OUT.html] [--layout LAYOUT] [--force]",
    "Prints the model as a Graphviz graph: bodies and grounds as nodes, grouped in one\n"
    "cluster per subsystem; joints as edges from the body its base side connects to,\n"
    "to the body its follower side connects to, labelled with the joint's name, its\n"
    "kind and its primitives with their axes (a legend under the graph says which way\n"
    "the arrows go); ports as small round nodes. A side connected to nothing ends in a\n"
    "red dashed circle, on a red dashed edge. For .svg, .png and .pdf, Graphviz's\n"
    "'dot' program draws the graph (package 'graphviz').\n\n"
    "Layouts: 'auto' draws the tree from the grounds down and keeps a big model\n"
    "readable: more than 16 bodies hanging from one body are drawn in rows, each row's\n"
    "joints branching from a dot, so are more than 16 bodies no joint touches, and a\n"
    "tree far higher than wide is folded into columns side by side. 'tree' draws it\n"
    "as it falls, 'radial' with the grounds in the middle (Graphviz's twopi, without\n"
    "the clusters) and 'spring' as a force-directed graph (Graphviz's fdp).\n\n"
    "With -o OUT.html, writes one page that opens in a browser with no network and no\n"
    "other file: the drawing, with pan (drag) and zoom (wheel, buttons), a search box\n"
    "that highlights the bodies, grounds, ports and joints whose name holds the text\n"
    "typed (Enter goes to the next), and a panel with an element's path, as 'tavex\n"
    "get' takes it, and its properties when it is pointed at or clicked.\n\n"
    "A bitmap (.png) that dot would have to shrink to fit its limits is not written:\n"
    "the command fails and says so.\n",
    graph_options,
    run_graph,
};

}  // namespace tavex::tool
