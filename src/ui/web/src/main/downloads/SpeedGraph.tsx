import { useI18n } from '../../shared/i18n/useI18n';
import type { DownloadGraph, RateSample } from './downloadsRecords';
import { rateText } from './downloadTexts';

export const GRAPH_WIDTH = 240;
export const GRAPH_HEIGHT = 64;

const one = (n: number) => String(Math.round(n * 10) / 10);

/** The points of one line of the graph: x across 240 units, y from 62 (none) up to 0 (the scale). */
export function graphPoints(samples: readonly RateSample[], pick: (s: RateSample) => number, scale: number): string {
  const n = samples.length;
  return samples
    .map((s, i) => {
      const x = n === 1 ? GRAPH_WIDTH : (i * GRAPH_WIDTH) / (n - 1);
      const y = 62 - (Math.max(0, pick(s)) / scale) * 62;
      return `${one(x)},${one(y)}`;
    })
    .join(' ');
}

export const graphScale = (g: DownloadGraph): number => Math.max(g.peakNet, ...g.samples.map((s) => s.disk), 1);

/** Network and disk rates of the last samples, with the current, peak and disk figures. */
export function SpeedGraph({ graph }: { graph: DownloadGraph }) {
  const { t, locale } = useI18n();
  const scale = graphScale(graph);
  const title = t('downloads.graph.title');
  return (
    <figure className="speed-graph" aria-label={title}>
      <figcaption className="speed-graph-title">{title}</figcaption>
      <svg viewBox={`0 0 ${GRAPH_WIDTH} ${GRAPH_HEIGHT}`} preserveAspectRatio="none" className="speed-graph-plot" aria-hidden="true">
        <line x1={0} y1={63.5} x2={GRAPH_WIDTH} y2={63.5} className="speed-graph-base" />
        <polyline points={graphPoints(graph.samples, (s) => s.disk, scale)} className="speed-graph-disk" />
        <polyline points={graphPoints(graph.samples, (s) => s.net, scale)} className="speed-graph-net" />
      </svg>
      <dl className="speed-graph-legend">
        <div className="legend-net">
          <dt>{t('downloads.graph.network')}</dt>
          <dd>{rateText(graph.net, t, locale)}</dd>
        </div>
        <div className="legend-peak">
          <dt>{t('downloads.graph.peak')}</dt>
          <dd>{rateText(graph.peakNet, t, locale)}</dd>
        </div>
        <div className="legend-disk">
          <dt>{t('downloads.graph.disk')}</dt>
          <dd>{rateText(graph.disk, t, locale)}</dd>
        </div>
      </dl>
    </figure>
  );
}
