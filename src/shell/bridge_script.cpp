/*
 * Generates the script injected into the page. The script exposes a frozen
 * window.__NORVIK__.invoke, which sends each command as a GET to the ipc base URL with the invoke
 * key and percent-encoded JSON arguments in headers. bridge_script fills five placeholders in a
 * fixed template with quoted string literals. The script does nothing in a frame or on any origin
 * but the application origin.
 */
#include "shell/bridge_script.hpp"

#include "shell/app_origin.hpp"

namespace norvik::shell {

namespace {

// The key lives only in the closure; invoke's own source does not hold it.
// Built-ins are taken before any page script runs, and the request options
// are objects without a prototype, so no page-defined getter can read them.
constexpr std::string_view script_head = R"JS((function () {
  'use strict';
  if (window.top !== window.self || window.location.origin !== ORIGIN) return;
  const key = KEY;
  const fetchNative = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const create = Object.create;
  const freeze = Object.freeze;
  const define = Object.defineProperty;
  const PromiseNative = Promise;
  const encode = encodeURIComponent;
  const toText = String;
  function invoke(name, args) {
    const text = stringify(args === undefined ? {} : args);
    const headers = create(null);
    headers[HEADER] = key;
    headers[ARGS] = text === undefined ? '' : encode(text);
    const init = create(null);
    init.method = 'GET';
    init.cache = 'no-store';
    init.headers = headers;
    const url = BASE + encode(toText(name));
    return new PromiseNative(function (resolve, reject) {
      fetchNative(url, init).then(function (response) {
        return response.text().then(function (text) {
          let value = text;
          try { value = parse(text); } catch (e) { value = text; }
          if (response.ok) resolve(value); else reject(value);
        });
      }, function (error) { reject(toText(error)); });
    });
  }
  define(window, '__NORVIK__', { value: freeze({ invoke: invoke }), writable: false, configurable: false, enumerable: false });
})();
)JS";

// Produces a single-quoted literal, escaping only quote and backslash, e.g. it's gives 'it\'s'.
std::string js_string(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// Replaces only the first occurrence; each placeholder appears once in the template.
void replace(std::string& text, std::string_view from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
}

}  // namespace

std::string bridge_script(std::string_view invoke_key) {
    std::string script(script_head);
    replace(script, "ORIGIN", js_string(app_origin));
    replace(script, "KEY", js_string(invoke_key));
    replace(script, "HEADER", js_string(invoke_key_header));
    replace(script, "ARGS", js_string(args_header));
    replace(script, "BASE", js_string(ipc_base));
    return script;
}

}  // namespace norvik::shell
