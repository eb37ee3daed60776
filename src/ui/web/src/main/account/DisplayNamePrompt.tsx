import { useEffect, useState } from 'react';
import { Button, Dialog } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { useAuth } from '../auth/AuthProvider';
import { nameCooldownUntil } from './displayName';
import { DisplayNameForm } from './DisplayNameForm';
import { markNamePromptSettled, namePromptSettled } from './namePromptRecord';

/**
 * Asks a player who still carries the name the service gave them to choose one, once per account
 * (a skip, a close or a saved name settles it for good), over every page of the shell.
 */
export function DisplayNamePrompt() {
  const { t } = useI18n();
  const { account } = useAuth();
  const accountId = account?.accountId ?? null;
  const [record, setRecord] = useState<{ owner: string; settled: boolean } | null>(null);
  const [closed, setClosed] = useState(false);

  useEffect(() => {
    if (!accountId) return;
    let live = true;
    void namePromptSettled(accountId).then((settled) => live && setRecord({ owner: accountId, settled }));
    return () => {
      live = false;
    };
  }, [accountId]);

  const due =
    account !== null &&
    !closed &&
    record !== null &&
    record.owner === accountId &&
    !record.settled &&
    account.displayNameAssigned === true &&
    account.emailVerified === true &&
    nameCooldownUntil(account.displayNameChangeAvailableAt) === null;
  if (!due || !accountId) return null;

  const settle = () => {
    void markNamePromptSettled(accountId);
    setClosed(true);
  };
  return (
    <Dialog
      title={t('account.namePrompt.title')}
      onClose={settle}
      footer={
        <Button variant="ghost" onClick={settle}>
          {t('account.namePrompt.skip')}
        </Button>
      }
    >
      <p>{t('account.namePrompt.body', { name: account.displayName ?? '' })}</p>
      <p className="section-desc">{t('account.name.shownIn')}</p>
      <DisplayNameForm onSaved={() => setClosed(true)} />
      <p className="section-desc">{t('account.namePrompt.later')}</p>
    </Dialog>
  );
}
