import type { ReactNode } from 'react';
import { useI18n } from '../../shared/i18n/useI18n';
import type { LinkOpener } from './useModuleLinkOpener';
import type { MarkdownBlock, MarkdownInline, MarkdownListItem } from './moduleContent';

type Rec = Record<string, unknown>;
const inlines = (v: unknown): MarkdownInline[] => (Array.isArray(v) ? (v as MarkdownInline[]) : []);

function hostOf(url: string): string | undefined {
  try {
    return new URL(url).host || undefined;
  } catch {
    return undefined;
  }
}

/** Inline nodes: text is always drawn as text, never as markup; links open through the opener. */
export function MarkdownInlines({ nodes, onLink }: { nodes: readonly MarkdownInline[]; onLink: LinkOpener }) {
  const { t } = useI18n();
  return (
    <>
      {nodes.map((node, i): ReactNode => {
        const n = node as Rec;
        switch (node.kind) {
          case 'text':
            return typeof n.text === 'string' ? n.text : null;
          case 'strong':
            return (
              <strong key={i}>
                <MarkdownInlines nodes={inlines(n.children)} onLink={onLink} />
              </strong>
            );
          case 'emphasis':
            return (
              <em key={i}>
                <MarkdownInlines nodes={inlines(n.children)} onLink={onLink} />
              </em>
            );
          case 'code':
            return typeof n.text === 'string' ? <code key={i}>{n.text}</code> : null;
          case 'link': {
            if (typeof n.url !== 'string' || typeof n.text !== 'string') return null;
            const url = n.url;
            return (
              <button
                key={i}
                type="button"
                className="link-button md-link"
                title={hostOf(url)}
                aria-label={t('module.link.aria', { text: n.text })}
                onClick={() => onLink(url)}
              >
                {n.text}
              </button>
            );
          }
          default:
            return null;
        }
      })}
    </>
  );
}

function List({ ordered, children }: { ordered: boolean; children: ReactNode }) {
  return ordered ? <ol>{children}</ol> : <ul>{children}</ul>;
}

/** A body's blocks: paragraphs, two heading levels and lists of at most two levels. */
export function MarkdownBlocks({ blocks, onLink }: { blocks: readonly MarkdownBlock[]; onLink: LinkOpener }) {
  return (
    <div className="md-body">
      {blocks.map((block, i) => {
        const b = block as Rec;
        if (block.kind === 'paragraph')
          return (
            <p key={i}>
              <MarkdownInlines nodes={inlines(b.children)} onLink={onLink} />
            </p>
          );
        if (block.kind === 'heading') {
          const content = <MarkdownInlines nodes={inlines(b.children)} onLink={onLink} />;
          return b.level === 2 ? <h4 key={i}>{content}</h4> : <h5 key={i}>{content}</h5>;
        }
        if (block.kind === 'list') {
          const items = Array.isArray(b.items) ? (b.items as MarkdownListItem[]) : [];
          return (
            <List key={i} ordered={b.ordered === true}>
              {items.map((item, j) => (
                <li key={j}>
                  <MarkdownInlines nodes={inlines(item?.children)} onLink={onLink} />
                  {item?.sublist && Array.isArray(item.sublist.items) && (
                    <List ordered={item.sublist.ordered === true}>
                      {item.sublist.items.map((sub, k) => (
                        <li key={k}>
                          <MarkdownInlines nodes={inlines(sub)} onLink={onLink} />
                        </li>
                      ))}
                    </List>
                  )}
                </li>
              ))}
            </List>
          );
        }
        return null;
      })}
    </div>
  );
}
