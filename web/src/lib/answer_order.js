// Answers to one repeated query can arrive out of order: a poll sent before a
// click may be answered after the click's own query. Each request is numbered;
// an answer is current only while no answer to a later request was shown.
export function answer_order() {
  let requested = 0;
  let shown = 0;
  const is_current = (answer) => answer.number > shown;
  return {
    async ask(query) {
      const number = ++requested;
      const value = await query();
      return { number, value };
    },
    is_current,
    // True when the answer is current, which it then stays as the one shown.
    take: (answer) => {
      if (!is_current(answer)) return false;
      shown = answer.number;
      return true;
    },
  };
}
