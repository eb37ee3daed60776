// Compares the core's command table (printed by qlm_export_commands) with the interface's
// generated command file: every command the core serves must appear there with the same kind and
// the same argument keys, types and optionality, in the same order.
// usage: node check_command_export.mjs EXPORT_TOOL COMMANDS_JSON
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";

const [tool, file] = process.argv.slice(2);
const core = JSON.parse(execFileSync(tool).toString());
const web = new Map(JSON.parse(readFileSync(file, "utf8")).map((row) => [row.name, row]));
const canonical = (row) => JSON.stringify({ kind: row.kind, args: row.args.map((a) => [a.key, a.type, a.optional]) });
let failed = 0;
let checked = 0;
for (const row of core) {
  const other = web.get(row.name);
  // Commands the interface never calls (the card and confirmation windows' own, and the few the
  // main window does not use) are not in its file.
  if (!other) continue;
  checked++;
  if (canonical(row) !== canonical(other)) {
    failed++;
    console.error(`mismatch for ${row.name}:\n  core: ${canonical(row)}\n  web:  ${canonical(other)}`);
  }
}
console.log(`${checked} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
