// A small solver for the browser tests, as the native tests have one (tests/puzzle/slide_solver.cpp).
'use strict';
// The cells to click that slide an N x N board home (reading order, 1 the hole), found stage by
// stage as the native tests' solver does: the bottom row and right column of the unsolved square,
// then the next square in, down to the last 2 x 2, each by a breadth-first search over the hole
// and the pieces being placed. Null for an unsolvable board.
function solveBySliding(N, start) {
  const board = start.slice(), fixed = new Array(N * N).fill(false), clicks = [];
  const beside = (a, b) => Math.abs((a % N) - (b % N)) + Math.abs(Math.floor(a / N) - Math.floor(b / N)) === 1;
  const place = (homes, holeHome = false) => {
    const first = [board.indexOf(1), ...homes.map((home) => board.indexOf(home + 1))];
    const done = (s) => homes.every((home, i) => s[i + 1] === home) && (!holeHome || s[0] === 0);
    const from = new Map([[first.join(','), null]]);
    let queue = [first], goal = done(first) ? first : null;
    while (goal === null && queue.length > 0) {
      const next = [];
      for (const s of queue) {
        for (const q of [s[0] - 1, s[0] + 1, s[0] - N, s[0] + N]) {
          if (q < 0 || q >= N * N || !beside(s[0], q) || fixed[q]) continue;
          const t = s.map((v, i) => (i === 0 ? q : v === q ? s[0] : v));
          const key = t.join(',');
          if (from.has(key)) continue;
          from.set(key, {previous: s, cell: q});
          if (done(t)) { goal = t; break; }
          next.push(t);
        }
        if (goal !== null) break;
      }
      queue = next;
    }
    if (goal === null) return false;
    const path = [];
    for (let step = from.get(goal.join(',')); step !== null; step = from.get(step.previous.join(','))) {
      path.push(step.cell);
    }
    for (const q of path.reverse()) {
      const hole = board.indexOf(1);
      [board[hole], board[q]] = [board[q], board[hole]];
      clicks.push(q);
    }
    for (const home of homes) fixed[home] = true;
    return true;
  };
  let solved = true;
  for (let m = N; m > 2 && solved; --m) {
    for (let c = m - 1; c >= 2 && solved; --c) solved = place([(m - 1) * N + c]);
    solved = solved && place([(m - 1) * N + 1, (m - 1) * N]);
    for (let r = m - 2; r >= 2 && solved; --r) solved = place([r * N + m - 1]);
    solved = solved && place([N + m - 1, m - 1]);
  }
  solved = solved && place([1, N, N + 1], true);
  return solved ? clicks : null;
}

module.exports = {solveBySliding};
