import { useEffect, useState } from 'react';
import { appVersion } from '../../shared/api/framework';

/** The launcher's version, or null until the application gives it (or when it does not). */
export function useAppVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let gone = false;
    void appVersion().then((v) => {
      if (!gone) setVersion(v);
    });
    return () => {
      gone = true;
    };
  }, []);
  return version;
}
