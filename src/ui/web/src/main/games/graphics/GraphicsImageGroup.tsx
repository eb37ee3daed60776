import { useI18n } from '../../../shared/i18n/useI18n';
import { Group, Row } from './GraphicsLayout';
import { Slider, Toggle, type GroupProps } from './graphicsControls';

/** Motion blur, brightness, the camera's distance and its shakes. */
export function GraphicsImageGroup({ form, locked, edit }: GroupProps) {
  const { t } = useI18n();
  const controls = { form, locked, edit };
  return (
    <Group title={t('graphics.group.image')}>
      <Row label={t('graphics.motionBlur')}>{(id) => <Slider id={id} name="motionBlur" min={0} max={100} {...controls} />}</Row>
      <Row label={t('graphics.brightness')}>{(id) => <Slider id={id} name="brightness" min={0} max={100} {...controls} />}</Row>
      <Row label={t('graphics.cameraDistance')}>{(id) => <Slider id={id} name="cameraDistance" min={100} max={150} {...controls} />}</Row>
      <Row label={t('graphics.cameraShake')}>{(id) => <Toggle id={id} name="cameraShake" {...controls} />}</Row>
      <Row label={t('graphics.aimCameraShake')}>{(id) => <Toggle id={id} name="aimCameraShake" {...controls} />}</Row>
    </Group>
  );
}
