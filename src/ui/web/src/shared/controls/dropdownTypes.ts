export interface DropdownOption {
  value: string;
  label: string;
  detail?: string;
  tag?: { tone: string; text: string };
}
export interface DropdownAction {
  value: string;
  label: string;
}

/** One line of the open menu: an option, or an action after them. */
export interface DropdownEntry {
  value: string;
  label: string;
  isAction: boolean;
  option?: DropdownOption;
}
