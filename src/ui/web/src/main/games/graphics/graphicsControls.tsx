import { Dropdown, Switch, type DropdownOption } from '../../../shared/controls';
import { formatNumber } from '../../../shared/i18n/t';
import { useI18n } from '../../../shared/i18n/useI18n';
import type { GameSettingsView, Graphics } from '../graphicsForm';

/** What every group of the card is given: the view, the form, whether it is locked, and its one way to change the form. */
export interface GroupProps {
  view: GameSettingsView;
  form: Graphics;
  locked: boolean;
  edit: (change: Graphics) => void;
}

export const option = (value: string, label: string): DropdownOption => ({ value, label });

export function Choice({
  labelledBy,
  value,
  options,
  locked,
  onChange,
}: {
  labelledBy: string;
  value: string | null;
  options: DropdownOption[];
  locked: boolean;
  onChange: (v: string) => void;
}) {
  return <Dropdown labelledBy={labelledBy} value={value} options={options} disabled={locked} onChange={onChange} className="graphics-dropdown" />;
}

export function Slider({
  id,
  name,
  min,
  max,
  form,
  locked,
  edit,
}: { id: string; name: 'motionBlur' | 'brightness' | 'cameraDistance'; min: number; max: number } & Omit<GroupProps, 'view'>) {
  const { locale } = useI18n();
  const value = form[name] ?? min;
  return (
    <div className="graphics-slider">
      <input
        type="range"
        min={min}
        max={max}
        step={1}
        value={value}
        aria-labelledby={id}
        disabled={locked}
        onChange={(e) => edit({ [name]: Math.round(Number(e.target.value)) })}
      />
      <output className="graphics-slider-value">{formatNumber(value / 100, locale, { minimumFractionDigits: 2, maximumFractionDigits: 2 })}</output>
    </div>
  );
}

export function Toggle({ id, name, form, locked, edit }: { id: string; name: 'vsync' | 'cameraShake' | 'aimCameraShake' } & Omit<GroupProps, 'view'>) {
  return <Switch labelledBy={id} checked={form[name] === true} disabled={locked} onChange={(on) => edit({ [name]: on })} />;
}
