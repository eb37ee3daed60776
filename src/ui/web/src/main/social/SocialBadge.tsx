import { badgeText } from '../shell/navigation';
import { useSocial } from './SocialProvider';
import { useSocialText } from './useSocialText';

/** The count of pending invites and requests on the friends page's navigation item. */
export function SocialBadge() {
  const social = useSocial();
  const { tn } = useSocialText();
  const text = social.enabled ? badgeText(social.badgeCount) : null;
  if (text === null) return null;
  return (
    <span className="nav-badge" role="status" aria-label={tn('social.invite.badge', social.badgeCount)}>
      {text}
    </span>
  );
}
