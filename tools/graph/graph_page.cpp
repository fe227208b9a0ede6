/*
 * Builds one HTML text from a drawing and a JSON record of the model, joined by shared element
 * ids. graph_page puts the constant page parts around the SVG and the output of model_data, which
 * writes one entry per node and joint with the help of element, values_of and side_target. The ids
 * in that record have to be those in the SVG, so the drawing must come from the same model with
 * ids turned on. In the browser, the script parses the record and looks entries up by the id of
 * the shape pointed at, clicked or found by a search.
 */
#include "tools/graph/graph_page.hpp"

#include "tools/graph/graph_dot.hpp"
#include "tools/json_writer.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

using vornel::Ref;

namespace {

// The page around the drawing and the data. Everything it runs is here: it opens from a
// file with no network.
constexpr const char* page_head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)";

// Closes the title that page_head opens and ends with the drawing's div still open, so the escaped
// title goes before it and the SVG right after it. The classes node and edge are Graphviz's own;
// match, chosen, searching and panning are set by the script, so a rename has to be made in both
// places. The g.chosen rule stands after the g.match rules because both are equally specific: a
// shape that is both gets the chosen stroke of 5px and keeps the yellow fill of a match.
constexpr const char* page_style = R"(</title>
<style>
html, body { margin: 0; height: 100%; font: 14px Helvetica, Arial, sans-serif; color: #222; }
body { display: flex; flex-direction: column; }
header { display: flex; gap: 8px; align-items: center; padding: 6px 10px;
         border-bottom: 1px solid #ccc; background: #f6f6f6; }
header h1 { font-size: 15px; margin: 0 12px 0 0; font-weight: 600; }
#search { width: 22em; padding: 4px 6px; font-size: 14px; }
#found { color: #555; min-width: 8em; }
header button { font-size: 14px; min-width: 2.2em; }
main { flex: 1; display: flex; min-height: 0; }
#drawing { flex: 1; overflow: hidden; cursor: grab; background: #fff; touch-action: none; }
#drawing.panning { cursor: grabbing; }
#drawing svg { width: 100%; height: 100%; display: block; }
#info { width: 24em; overflow: auto; border-left: 1px solid #ccc; padding: 8px 12px;
        background: #fbfbfb; }
#info h2 { font-size: 15px; margin: 4px 0; }
#info .path { font-family: monospace; word-break: break-all; margin: 4px 0 10px; }
#info table { border-collapse: collapse; width: 100%; }
#info td { vertical-align: top; padding: 2px 4px; border-bottom: 1px solid #eee; }
#info td:first-child { color: #555; white-space: nowrap; }
#info td:last-child { font-family: monospace; word-break: break-all; }
g.node, g.edge { cursor: pointer; }
.searching g.node:not(.match), .searching g.edge:not(.match) { opacity: 0.25; }
g.match polygon, g.match ellipse, g.match path { stroke: #d9480f; stroke-width: 3px; }
g.match.node polygon, g.match.node ellipse { fill: #ffe066; }
g.match text { font-weight: bold; }
g.chosen polygon, g.chosen ellipse, g.chosen path { stroke: #c2255c; stroke-width: 5px; }
</style>
</head>
<body>
<header>
<h1 id="title"></h1>
<input id="search" type="search" placeholder="Find a body or joint by name" autocomplete="off">
<span id="found"></span>
<button id="zoom-in" title="Zoom in">+</button>
<button id="zoom-out" title="Zoom out">&minus;</button>
<button id="fit" title="The whole drawing">Fit</button>
</header>
<main>
<div id="drawing">
)";

// Starts by closing the drawing's div. The script runs as soon as it is read, so the SVG and the
// model-data element must stand before it. Pan and zoom only change the viewBox; home copies its
// first numbers because baseVal follows later changes. Zooming keeps the point under the pointer
// in place: with x 0, width 300 and factor 0.5 at 100, x becomes 50 and the width 150, and 100 is
// still a third of the way across. A search lists exact names before partial ones, and Enter wraps
// round: with three matches, Shift+Enter on the first gives (0 + 2) % 3, the last.
constexpr const char* page_script = R"(</div>
<aside id="info"><p>Point at a body, ground, port or joint to see its path and properties;
click to keep it here. Drag to pan, use the wheel to zoom.</p></aside>
</main>
<script>
(function () {
  "use strict";
  const data = JSON.parse(document.getElementById("model-data").textContent);
  const drawing = document.getElementById("drawing");
  const svg = drawing.querySelector("svg");
  const info = document.getElementById("info");
  const search = document.getElementById("search");
  const found = document.getElementById("found");
  document.getElementById("title").textContent = data.title;
  svg.removeAttribute("width");
  svg.removeAttribute("height");
  const whole = svg.viewBox.baseVal;
  const home = { x: whole.x, y: whole.y, w: whole.width, h: whole.height };
  let view = Object.assign({}, home);
  function show() {
    svg.setAttribute("viewBox", view.x + " " + view.y + " " + view.w + " " + view.h);
  }
  // A point on the screen in the drawing's units.
  function toDrawing(clientX, clientY) {
    const p = svg.createSVGPoint();
    p.x = clientX;
    p.y = clientY;
    return p.matrixTransform(svg.getScreenCTM().inverse());
  }
  function zoom(factor, at) {
    const w = Math.min(home.w * 4, Math.max(home.w / 400, view.w * factor));
    const f = w / view.w;
    view.x = at.x - (at.x - view.x) * f;
    view.y = at.y - (at.y - view.y) * f;
    view.w *= f;
    view.h *= f;
    show();
  }
  function middle() {
    return { x: view.x + view.w / 2, y: view.y + view.h / 2 };
  }
  drawing.addEventListener("wheel", function (e) {
    e.preventDefault();
    zoom(Math.pow(1.0015, e.deltaY), toDrawing(e.clientX, e.clientY));
  }, { passive: false });
  let drag = null;
  drawing.addEventListener("pointerdown", function (e) {
    drag = { x: e.clientX, y: e.clientY, moved: false };
    drawing.setPointerCapture(e.pointerId);
  });
  drawing.addEventListener("pointermove", function (e) {
    if (!drag) return;
    const scale = view.w / drawing.clientWidth;
    if (Math.abs(e.clientX - drag.x) + Math.abs(e.clientY - drag.y) > 3) {
      drag.moved = true;
      drawing.classList.add("panning");
    }
    view.x -= (e.clientX - drag.x) * scale;
    view.y -= (e.clientY - drag.y) * scale;
    drag.x = e.clientX;
    drag.y = e.clientY;
    show();
  });
  drawing.addEventListener("pointerup", function (e) {
    drawing.classList.remove("panning");
    const moved = drag && drag.moved;
    drag = null;
    if (moved) return;
    const target = document.elementFromPoint(e.clientX, e.clientY);
    const element = target && target.closest("g.node, g.edge");
    if (element && data.elements[element.id]) choose(element.id, false);
  });
  document.getElementById("zoom-in").onclick = function () { zoom(1 / 1.5, middle()); };
  document.getElementById("zoom-out").onclick = function () { zoom(1.5, middle()); };
  document.getElementById("fit").onclick = function () { view = Object.assign({}, home); show(); };

  function describe(id) {
    const e = data.elements[id];
    info.textContent = "";
    const title = document.createElement("h2");
    title.textContent = e.kind + (e.name ? " \u201c" + e.name + "\u201d" : "");
    const path = document.createElement("div");
    path.className = "path";
    path.textContent = e.path;
    const table = document.createElement("table");
    for (const [name, value] of e.properties) {
      const row = table.insertRow();
      row.insertCell().textContent = name;
      row.insertCell().textContent = value;
    }
    info.append(title, path, table);
  }
  let chosen = null;
  // Shows an element in the panel and marks it; with `centre`, brings it into view.
  function choose(id, centre) {
    if (chosen) chosen.classList.remove("chosen");
    chosen = document.getElementById(id);
    chosen.classList.add("chosen");
    describe(id);
    if (!centre) return;
    const box = chosen.getBoundingClientRect();
    const a = toDrawing(box.left, box.top);
    const b = toDrawing(box.right, box.bottom);
    // Near enough to read it, never further out than the view was.
    const w = Math.min(view.w, Math.max(12 * (b.x - a.x), 300));
    const h = w * drawing.clientHeight / Math.max(drawing.clientWidth, 1);
    view = { x: (a.x + b.x) / 2 - w / 2, y: (a.y + b.y) / 2 - h / 2, w: w, h: h };
    show();
  }
  for (const id of Object.keys(data.elements)) {
    const element = document.getElementById(id);
    if (!element) continue;
    element.addEventListener("mouseenter", function () { describe(id); });
    element.addEventListener("mouseleave", function () { if (chosen) describe(chosen.id); });
  }

  let matches = [];
  let current = -1;
  function find() {
    for (const m of matches) document.getElementById(m).classList.remove("match");
    const wanted = search.value.trim().toLowerCase();
    matches = [];
    current = -1;
    if (wanted) {
      const exact = [];
      for (const [id, e] of Object.entries(data.elements)) {
        const name = e.name.toLowerCase();
        if (name === wanted) exact.push(id);
        else if (name.includes(wanted)) matches.push(id);
      }
      matches = exact.concat(matches).filter(function (id) { return document.getElementById(id); });
    }
    svg.classList.toggle("searching", wanted !== "");
    for (const m of matches) document.getElementById(m).classList.add("match");
    found.textContent = wanted ? (matches.length ? "1 of " + matches.length : "none found") : "";
    if (matches.length) {
      current = 0;
      choose(matches[0], true);
    }
  }
  search.addEventListener("input", find);
  search.addEventListener("keydown", function (e) {
    if (e.key !== "Enter" || !matches.length) return;
    current = (current + (e.shiftKey ? matches.length - 1 : 1)) % matches.length;
    found.textContent = (current + 1) + " of " + matches.length;
    choose(matches[current], true);
  });
  show();
})();
</script>
</body>
</html>
)";

// Escapes a text for use between tags or in a double-quoted attribute: a<b & c becomes a&lt;b
// &amp; c. Each character is replaced once, in a single pass, so the ampersands of the entities
// written here are not escaped again.
std::string html_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Bytes of a multi-byte UTF-8 character never equal one of the ASCII characters above, so
        // they pass through whole, as the page's charset needs.
        out += c;
    }
  }
  return out;
}

// An object's own values, as the file writes them, and its lists by their length.
void values_of(json_writer& out, const Ref& object) {
  for (const property_info& property : properties_of(object.class_of())) {
    // The name has its own key in the entry, so it would show twice if it were listed here.
    if (!property.stored || property.name == "name") continue;
    // Lists have to be handled before the test of kinds below, which would drop them. A list of
    // three objects gives the value "3", and an empty one "0".
    if (property.kind == field_kind::list) {
      out.begin_array();
      out.string(property.name);
      out.string(std::to_string(list_of(object, property.name.c_str()).size()));
      out.end_array();
      continue;
    }
    if (property.kind != field_kind::text && property.kind != field_kind::real &&
        property.kind != field_kind::reals) {
      // Any other kind of property is left out of the panel altogether.
      continue;
    }
    out.begin_array();
    out.string(property.name);
    out.string(format_value(vornel::get(object, property.name)));
    out.end_array();
  }
}

// Writes the opening of one entry and returns with its object and its properties array still open.
// The caller adds its pairs and must then call end_array and end_object, in that order, before the
// next entry.
void element(json_writer& out, const std::string& id, const std::string& kind,
             const std::string& name, const std::string& path) {
  out.key(id);
  out.begin_object();
  out.key("kind");
  out.string(kind);
  out.key("name");
  out.string(name);
  out.key("path");
  out.string(path);
  out.key("properties");
  out.begin_array();
}

// Where a joint side leads, as 'tavex show' says it.
std::string side_target(const Ref& joint, const char* which, path_finder& paths) {
  const Ref connection = connection_of(object_of(joint, which));
  if (!connection) return "not connected";
  const auto path = paths.path_of(connection, path_style::names);
  // No path at all and an empty path are different answers: the first means the finder has none
  // for the object, the second that the object is the root itself.
  if (!path) return "an object outside this document";
  return (path->empty() ? "the root object" : *path) + " (" +
         vornel::class_name(connection.class_of()) + ")";
}

// Gives {"title": ..., "elements": {id: entry}}, with nodes and joints in one object. Their ids
// can't clash, as nodes have the prefix n and joints the prefix e.
std::string model_data(const mechanism& model, path_finder& paths, const std::string& title) {
  std::string text;
  json_writer out(&text);
  out.begin_object();
  out.key("title");
  out.string(title);
  out.key("elements");
  out.begin_object();
  // Indexed like model.nodes(), but the number in an id follows the order of drawing, so ids[n]
  // must be used and not a name built from n.
  const std::vector<std::string> ids = dot_node_ids(model);
  for (std::size_t n = 0; n < model.nodes().size(); ++n) {
    const mechanism::node& node = model.nodes()[n];
    element(out, ids[n], node.kind, node.name, node.path);
    values_of(out, node.object);
    out.end_array();
    out.end_object();
  }
  for (std::size_t j = 0; j < model.joints().size(); ++j) {
    const mechanism::joint& joint = model.joints()[j];
    // Joint ids count from 1 in the order of joints(), as the edge ids in the DOT text do: the
    // joint at index 0 is e1. The script passes over an entry whose id is not in the drawing.
    element(out, "e" + std::to_string(j + 1), joint.kind, joint.name, joint.path);
    // The pairs show in the panel in the order written: both sides, then the primitives, then the
    // joint's own values.
    for (const char* which : {"base", "follower"}) {
      out.begin_array();
      out.string(which);
      out.string(side_target(joint.object, which, paths));
      out.end_array();
    }
    for (const mechanism::primitive& primitive : joint.primitives) {
      out.begin_array();
      out.string("primitive " + primitive.name);
      // A primitive without an axis still gets its row, with an empty value, so that it is seen to
      // be there.
      out.string(primitive.axis.empty() ? "" : "axis " + format_numbers(primitive.axis));
      out.end_array();
    }
    values_of(out, joint.object);
    out.end_array();
    out.end_object();
  }
  out.end_object();
  out.end_object();
  // The writer has to be finished before text is read, as it writes into that string through the
  // pointer it was given.
  out.finish();
  // Inside the script element no "</script>" may stand: every '<' (only ever inside a
  // string) is written as its escape.
  std::string escaped;
  // JSON.parse turns the escape back into the character, so a name such as a<b reads the same in
  // the panel and in searches.
  for (char c : text) escaped += c == '<' ? std::string("\\u003c") : std::string(1, c);
  return escaped;
}

}  // namespace

std::string graph_page(const mechanism& model, path_finder& paths, const std::string& svg,
                       const std::string& title) {
  // The drawing from its <svg> on: the XML declaration and DOCTYPE belong to a file of its
  // own, not inside a page.
  const std::size_t start = svg.find("<svg");
  // When the tag is not found, substr would throw on npos, so the text is taken as it is.
  const std::string drawing = start == std::string::npos ? svg : svg.substr(start);
  // The order matters, since each constant closes what the one before it left open. The title goes
  // in twice: escaped for HTML in the head, and raw into model_data, where the JSON writer and the
  // script's textContent handle it. The SVG is inserted as markup, without escaping.
  return std::string(page_head) + html_text(title) + page_style + drawing +
         "<script type=\"application/json\" id=\"model-data\">" + model_data(model, paths, title) +
         "</script>\n" + page_script;
}

}  // namespace tavex::tool
