// Game builds the interface can name by their version.
const VERSION_LABELS: ReadonlyMap<number, string> = new Map([[647472, '1.14.7']]);

/** The version label of a game build, or null when the interface knows none. */
export function build_version_label(build: number): string | null {
  return VERSION_LABELS.get(build) ?? null;
}
