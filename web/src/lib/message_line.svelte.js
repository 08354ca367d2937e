// The window's one message line: the outcome of the last action, shown in a
// strip of its own under the tab, so it never covers a control. A text is an
// error unless said as ok.
export const message_line = $state({ text: '', ok: false });

export function say(text, ok = false) {
  message_line.text = text;
  message_line.ok = ok;
}

export function clear_message() {
  say('');
}
