import { useState } from 'react';
import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { formatLongDate } from './formatLongDate';
import { MarkdownBlocks } from './MarkdownBlocks';
import { readNews, type NewsItem } from './moduleContent';
import type { LinkOpener } from './useModuleLinkOpener';

function PublishedDate({ value, prefix }: { value: string; prefix?: boolean }) {
  const { t, locale } = useI18n();
  const date = formatLongDate(value, locale);
  if (date === null) return null;
  return (
    <time className="news-date" dateTime={value}>
      {prefix ? t('module.news.published', { date }) : date}
    </time>
  );
}

function NewsPost({ item, onBack, onLink }: { item: NewsItem; onBack: () => void; onLink: LinkOpener }) {
  const { t } = useI18n();
  return (
    <article className="news-post">
      <Button variant="ghost" size="sm" onClick={onBack}>
        ← {t('module.news.back')}
      </Button>
      <h4 className="news-post-title">{item.title}</h4>
      <PublishedDate value={item.publishedAt} prefix />
      {item.body.length > 0 ? (
        <MarkdownBlocks blocks={item.body} onLink={onLink} />
      ) : item.summary ? (
        <p>{item.summary}</p>
      ) : (
        <p className="note">{t('module.news.noBody')}</p>
      )}
      {item.url && (
        <Button variant="secondary" size="sm" onClick={() => onLink(item.url!)}>
          {t('module.news.website')}
        </Button>
      )}
    </article>
  );
}

/** The news list; a chosen post shows in its place. */
export function NewsSection({ content, onLink }: { content: unknown; onLink: LinkOpener }) {
  const { t } = useI18n();
  const [chosen, setChosen] = useState<string | null>(null);
  const page = readNews(content);
  const items = page?.items ?? [];
  const post = items.find((i) => i.id === chosen);
  if (post) return <NewsPost item={post} onBack={() => setChosen(null)} onLink={onLink} />;
  if (items.length === 0) return <p className="note">{t('module.news.empty')}</p>;
  return (
    <ul className="news-list" aria-label={t('module.news.listAria')}>
      {items.map((item) => (
        <li key={item.id}>
          <button type="button" className="news-item" onClick={() => setChosen(item.id)}>
            <span className="news-item-title">{item.title}</span>
            <PublishedDate value={item.publishedAt} />
            {item.summary && <span className="news-item-summary">{item.summary}</span>}
            <span className="link-more">{t('module.news.read')}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}
