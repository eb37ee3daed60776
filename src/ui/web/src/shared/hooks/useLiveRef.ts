import { useEffect, useRef } from 'react';

/** False once the component is gone, so a late reply changes nothing. */
export function useLiveRef() {
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  return live;
}
