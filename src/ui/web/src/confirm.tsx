import './shared/theme/fonts';
import './confirm/confirm.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ConfirmApp } from './confirm/ConfirmApp';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <ConfirmApp />
    </StrictMode>,
  );
}
