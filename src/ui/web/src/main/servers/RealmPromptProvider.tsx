import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { EVENTS, realmLookup, setRealmHostKey, subscribe } from '../../shared/api';
import { core_error_message } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { useServers, type ServerEntry } from '../providers/ServersProvider';
import { RealmHostPrompt, type RealmLookupReply } from './RealmHostPrompt';
import { serverDisplayName } from './serverName';

export const REALM_NOTICE_EVENT = EVENTS.realmNotice;

export interface RealmNotice {
  reason: string;
  message: string;
  realm: string | null;
}

export interface RealmPromptValue {
  notice: RealmNotice | null;
  dismissNotice: () => void;
  ensureHost: (server: ServerEntry) => Promise<boolean>;
  trustNewHost: (server: ServerEntry) => Promise<boolean>;
}

const RealmPromptContext = createContext<RealmPromptValue>({
  notice: null,
  dismissNotice: () => undefined,
  ensureHost: () => Promise.resolve(true),
  trustNewHost: () => Promise.resolve(false),
});

interface Prompt {
  kind: 'join' | 'newHost';
  server: ServerEntry;
  reply: RealmLookupReply;
  settle: (ok: boolean) => void;
}

function readLookup(v: unknown): RealmLookupReply {
  const o = typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : {};
  return {
    name: typeof o.name === 'string' ? o.name : '',
    hostName: typeof o.hostName === 'string' && o.hostName.trim() !== '' ? o.hostName : null,
    fingerprint: typeof o.fingerprint === 'string' ? o.fingerprint : '',
    ownershipChanged: o.ownershipChanged === true,
  };
}

/** The realm notices from the core, and the prompts that confirm a realm's host with the player. */
export function RealmPromptProvider({ children }: { children: ReactNode }) {
  const { t, locale } = useI18n();
  const { selected, sync } = useServers();
  const [notice, setNotice] = useState<RealmNotice | null>(null);
  const [prompt, setPrompt] = useState<Prompt | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const current = useRef<Prompt | null>(null);
  const selectedRef = useRef(selected);
  selectedRef.current = selected;

  useEffect(
    () =>
      subscribe(REALM_NOTICE_EVENT, (payload) => {
        const o = typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>) : {};
        const realm = selectedRef.current?.kind === 'ashveil_realm' ? serverDisplayName(selectedRef.current, locale) : null;
        setNotice({ reason: typeof o.reason === 'string' ? o.reason : '', message: typeof o.message === 'string' ? o.message : '', realm });
      }),
    [locale],
  );

  const open = useCallback((kind: Prompt['kind'], server: ServerEntry, reply: RealmLookupReply) => {
    // One prompt at a time: a new one ends the earlier with a no.
    current.current?.settle(false);
    return new Promise<boolean>((resolve) => {
      const next: Prompt = {
        kind,
        server,
        reply,
        settle: (ok) => {
          if (current.current === next) {
            current.current = null;
            setPrompt(null);
          }
          resolve(ok);
        },
      };
      current.current = next;
      setError(null);
      setBusy(false);
      setPrompt(next);
    });
  }, []);

  const ensureHost = useCallback(
    async (server: ServerEntry) => {
      if (server.kind !== 'ashveil_realm' || (typeof server.hostPublicKey === 'string' && server.hostPublicKey !== '')) return true;
      return open('join', server, readLookup(await realmLookup(server.id)));
    },
    [open],
  );

  const trustNewHost = useCallback(
    async (server: ServerEntry) => {
      const reply = readLookup(await realmLookup(server.id));
      if (!reply.ownershipChanged) throw new Error(t('error.servers.hostUnchanged'));
      return open('newHost', server, reply);
    },
    [open, t],
  );

  const confirm = async () => {
    const p = current.current;
    if (!p || busy) return;
    setBusy(true);
    setError(null);
    try {
      const rows = await setRealmHostKey(p.server.id);
      if (Array.isArray(rows)) {
        sync(rows);
        p.settle(true);
      } else p.settle(false);
    } catch (e) {
      if (current.current !== p) return;
      setBusy(false);
      const code = typeof e === 'string' ? e.trim() : '';
      setError(
        code === 'REALM_LOOKUP_REQUIRED'
          ? t('servers.trust.lookupRequired')
          : code === 'REALM_PROMPT_COOLDOWN'
            ? t('servers.trust.promptCooldown')
            : core_error_message(e),
      );
    }
  };

  const value = useMemo<RealmPromptValue>(
    () => ({ notice, dismissNotice: () => setNotice(null), ensureHost, trustNewHost }),
    [notice, ensureHost, trustNewHost],
  );
  return (
    <RealmPromptContext.Provider value={value}>
      {children}
      {prompt && (
        <RealmHostPrompt
          kind={prompt.kind}
          reply={prompt.reply}
          busy={busy}
          error={error}
          onConfirm={() => void confirm()}
          onCancel={() => {
            if (!busy) prompt.settle(false);
          }}
        />
      )}
    </RealmPromptContext.Provider>
  );
}

export function useRealmPrompt(): RealmPromptValue {
  return useContext(RealmPromptContext);
}
