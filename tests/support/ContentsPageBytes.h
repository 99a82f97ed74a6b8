// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace korvelin::test {

// The contents page for `user` (HTML-escaped) with `count` articles and these rows, byte for byte
// as the program writes it.
inline QByteArray contentsPage(const QByteArray& user, int count, const QByteArray& rows) {
    // The number is written twice, as shown and as total, so a count of 3 reads "3 / 3 篇文章". The
    // script's closing filter() call then sets the first from the rows it finds, while the second
    // stays as written. Nothing here compares `count` with `rows`, so the caller must pass a pair
    // that agrees.
    const QByteArray number = QByteArray::number(count);
    // The empty QByteArray comes first because C++ cannot add two string literals; with it, every
    // + appends to a byte array. Literals that stand side by side without a + are one line of the
    // page split for width, and only \n ends a line. `user` goes unchanged into the title and the
    // heading, and `rows` unchanged into the list. Each row needs an a.title link, whose text the
    // script reads. In the filter, "foo bar" becomes two words that must both occur in a title, in
    // any order and case; an empty box gives no words, so every row shows.
    return QByteArray() + "<!DOCTYPE html>\n" + "<html lang=\"zh\">\n" + "<head>\n" +
           "<meta charset=\"utf-8\">\n" +
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" +
           "<meta name=\"color-scheme\" content=\"light dark\">\n" +
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
           "'unsafe-inline'; script-src 'unsafe-inline'; img-src 'none'\">\n" +
           "<meta name=\"referrer\" content=\"no-referrer\">\n" + "<title>" + user +
           " — 目录</title>\n" + "<style>\n" +
           ":root { color-scheme: light dark; --fg: #1b1b1f; --bg: #fbfbfd; --muted: #5f6368; "
           "--line: #d9d9e0; --link: #4b2a86; }\n" +
           "@media (prefers-color-scheme: dark) {\n" +
           "  :root { --fg: #e8e6ef; --bg: #16151a; --muted: #a19fab; --line: #34323c; --link: "
           "#c6a8ff; }\n" +
           "}\n" +
           "body { margin: 0 auto; max-width: 60rem; padding: 1rem; font: 16px/1.5 system-ui, "
           "sans-serif; color: var(--fg); background: var(--bg); }\n" +
           "h1 { font-size: 1.4rem; margin: 0 0 .25rem; }\n" +
           "p.count { color: var(--muted); margin: 0 0 1rem; }\n" +
           "input[type=search] { box-sizing: border-box; width: 100%; font: inherit; padding: "
           ".5rem .75rem; border: 1px solid var(--line); border-radius: .4rem; color: inherit; "
           "background: transparent; }\n" +
           "ol { list-style: none; padding: 0; margin: 1rem 0; }\n" +
           "li { padding: .5rem 0; border-bottom: 1px solid var(--line); display: flex; flex-wrap: "
           "wrap; gap: .25rem 1rem; align-items: baseline; }\n" +
           "li a.title { color: var(--link); font-weight: 600; flex: 1 1 20rem; overflow-wrap: "
           "anywhere; }\n" +
           "li .meta { color: var(--muted); font-size: .875rem; }\n" +
           "li .meta a { color: inherit; }\n" + "li[hidden] { display: none; }\n" + "</style>\n" +
           "</head>\n" + "<body>\n" + "<h1>" + user + "的博客</h1>\n" +
           "<p class=\"count\"><span id=\"shown\">" + number + "</span> / " + number +
           " 篇文章</p>\n" +
           "<input type=\"search\" id=\"search\" placeholder=\"搜索标题\" aria-label=\"搜索标题\" "
           "autocomplete=\"off\">\n" +
           "<ol id=\"articles\">\n" + rows + "</ol>\n" + "<script>\n" + "(function () {\n" +
           "  var box = document.getElementById('search');\n" +
           "  var rows = Array.prototype.slice.call(document.querySelectorAll('#articles > "
           "li'));\n" +
           "  var shown = document.getElementById('shown');\n" +
           "  var texts = rows.map(function (r) { return "
           "r.querySelector('a.title').textContent.toLowerCase(); });\n" +
           "  function filter() {\n" +
           "    var words = box.value.toLowerCase().split(/\\s+/).filter(Boolean);\n" +
           "    var n = 0;\n" + "    rows.forEach(function (row, i) {\n" +
           "      var hit = words.every(function (w) { return texts[i].indexOf(w) >= 0; });\n" +
           "      row.hidden = !hit;\n" + "      if (hit) n++;\n" + "    });\n" +
           "    shown.textContent = n;\n" + "  }\n" + "  box.addEventListener('input', filter);\n" +
           "  filter();\n" + "})();\n" + "</script>\n" + "</body>\n" + "</html>\n";
}

}  // namespace korvelin::test
