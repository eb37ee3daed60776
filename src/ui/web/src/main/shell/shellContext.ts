import { createContext, useContext } from 'react';

/** Opens the wallet page; pages inside the host link to the wallet through it. */
export const WalletOpenerContext = createContext<() => void>(() => undefined);
export const useWalletOpener = () => useContext(WalletOpenerContext);

/** The element at the left of the top bar that pages fill through a portal; null until mounted. */
export const TopBarSlotContext = createContext<HTMLElement | null>(null);
export const useTopBarSlot = () => useContext(TopBarSlotContext);
