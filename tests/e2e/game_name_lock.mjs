// The machine-wide lock that tests hold while a program runs under the game's file name, or while
// their launcher asks whether the game runs (tests/support/game_name_lock.hpp is the C++ side): an
// flock on the same file, held by util-linux's flock for as long as its input stays open.
import { spawn } from "node:child_process";

const LOCK_FILE = "/tmp/qlm-launch-game-name.lock";
// As the C++ side: a run that holds it longer fails the waiting test instead of hanging it.
const LIMIT_SECONDS = 300;

export async function holdGameNameLock() {
  const holder = spawn("flock", ["--exclusive", "--timeout", String(LIMIT_SECONDS), LOCK_FILE, "sh", "-c", "echo held; exec cat >/dev/null"], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  await new Promise((resolve, reject) => {
    let out = "";
    holder.stdout.on("data", (chunk) => {
      out += chunk;
      if (out.includes("held")) resolve();
    });
    holder.on("error", reject);
    holder.on("exit", (code) => reject(new Error(`another test run held the game-name lock ${LOCK_FILE} for five minutes (flock ended with ${code})`)));
  });
  let released = false;
  return async () => {
    if (released) return;
    released = true;
    const ended = new Promise((resolve) => holder.once("exit", resolve));
    holder.stdin.end();
    await ended;
  };
}
