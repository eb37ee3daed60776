import type { CallFailure } from '../../shared/api';
import type { JoinState, LaunchStage, ListKind, SocialLists } from './socialTypes';

export type ActionResult<T = unknown> = { ok: true; value: T } | { ok: false; failure: CallFailure };

/** What the provider holds of the social service for one account. */
export interface SocialData {
  /** The account generation the data belongs to. */
  gen: number;
  lists: SocialLists;
  errors: Partial<Record<ListKind, CallFailure>>;
  loading: Partial<Record<ListKind, boolean>>;
  hidden: ReadonlySet<string>;
  joins: Readonly<Record<string, JoinState>>;
  launches: Readonly<Record<string, LaunchStage>>;
  dismissed: ReadonlySet<string>;
  busy: ReadonlySet<string>;
  unavailable: boolean;
}

export const EMPTY: SocialData = {
  gen: 0,
  lists: { friends: null, requests: null, blocks: null, settings: null, invites: null },
  errors: {},
  loading: {},
  hidden: new Set(),
  joins: {},
  launches: {},
  dismissed: new Set(),
  busy: new Set(),
  unavailable: false,
};

export const RATE_LIMIT_DEFAULT_SECS = 60;

export const documentHidden = () => document.visibilityState === 'hidden';
export const with_ = <T,>(set: ReadonlySet<T>, v: T) => new Set(set).add(v);
export const without = <T,>(set: ReadonlySet<T>, v: T) => {
  const next = new Set(set);
  next.delete(v);
  return next;
};
