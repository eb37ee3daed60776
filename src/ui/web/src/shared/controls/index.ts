export { Button, type ButtonProps } from './Button';
export { Field, PasswordToggle } from './Field';
export { Banner, ErrorBanner } from './Banner';
export { Dialog } from './Dialog';
export { Dropdown, type DropdownOption, type DropdownAction } from './Dropdown';
export { Switch } from './Switch';
export { BrandMark } from './BrandMark';
export { Segmented } from './Segmented';
export { SearchField } from './SearchField';
