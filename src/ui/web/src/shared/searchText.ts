/** Whether any of `texts` holds what the player typed, letter case aside in the page's language; an empty search matches all. */
export function matchesSearch(search: string, locale: string, ...texts: string[]): boolean {
  const query = search.trim().toLocaleLowerCase(locale);
  return query === '' || texts.some((text) => text.toLocaleLowerCase(locale).includes(query));
}
