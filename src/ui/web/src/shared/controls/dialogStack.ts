// The page-wide stack of open dialogs: only the one on top answers keys.
const stack: symbol[] = [];

export function pushDialog(id: symbol): void {
  stack.push(id);
}

export function removeDialog(id: symbol): void {
  const i = stack.lastIndexOf(id);
  if (i >= 0) stack.splice(i, 1);
}

export function isTopDialog(id: symbol): boolean {
  return stack[stack.length - 1] === id;
}
