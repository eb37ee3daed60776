/** The first character of a name in upper case; "?" for an empty name. */
export function avatarLetter(name: string): string {
  const first = [...name.trim()][0];
  return first ? first.toLocaleUpperCase() : '?';
}

export function Avatar({ name }: { name: string }) {
  return (
    <span className="avatar social-avatar" aria-hidden="true">
      {avatarLetter(name)}
    </span>
  );
}
