import { catalogEntry, type Platform } from '../../shared/catalog';
import { TickIcon } from '../../shared/controls/icons';
import { useI18n } from '../../shared/i18n/useI18n';

// System names are the makers' own and stay as they are in every language.
const PLATFORMS: ReadonlyArray<{ id: Platform; name: string }> = [
  { id: 'windows', name: 'Windows' },
  { id: 'linux', name: 'Linux' },
  { id: 'macos', name: 'macOS' },
];

/** Which systems a catalog game runs on, one row per system. */
export function PlatformTable({ gameId }: { gameId: string }) {
  const { t } = useI18n();
  const game = catalogEntry(gameId);
  if (!game) return null;
  return (
    <section className="kframe store-platforms" aria-labelledby={`store-platforms-${gameId}`}>
      <h3 className="section-title" id={`store-platforms-${gameId}`}>
        {t('store.platforms.title')}
      </h3>
      <table className="store-platform-table">
        <tbody>
          {PLATFORMS.map(({ id, name }) => {
            const on = game.platforms.includes(id);
            return (
              <tr key={id} data-platform={id} data-supported={on}>
                <th scope="row">{name}</th>
                <td className={on ? 'is-on' : 'is-off'}>
                  {on && <TickIcon width={15} height={15} aria-hidden="true" />}
                  {t(on ? 'store.platforms.supported' : 'store.platforms.unsupported')}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </section>
  );
}
