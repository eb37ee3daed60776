import { useEffect, useState } from 'react';
import { systemLanguages } from '../shared/api/systemLanguages';

export function App() {
  const [languages, setLanguages] = useState<string[] | null>(null);
  useEffect(() => {
    let gone = false;
    void systemLanguages().then((tags) => {
      if (!gone) setLanguages(tags);
    });
    return () => {
      gone = true;
    };
  }, []);
  return (
    <main className="qlm-app" data-languages={languages === null ? undefined : languages.join(',')}>
      QUILLMOR
    </main>
  );
}
